#pragma once
// The results memo. Short texts (a count, "Aborted", the listing of an
// ordinary picture) live in the plain text box. A text of many thousands of
// lines would take that box about a minute per few million lines to lay
// out, so such a text goes to the long-text editor (app/large_text_edit.h),
// which edits it as pieces and lays out only the lines on screen; to the
// user both are the same editable memo.
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/colour_count.h"

class QMimeData;
class QPlainTextEdit;
class QStackedLayout;

namespace tintora {

class TLargeTextEdit;

// One memo for both kinds of text. Whichever view holds the text is shown
// and takes the focus for the memo.
class TResultMemo : public QWidget {
    Q_OBJECT
public:
    // Up to this many lines the text goes to the plain text box.
    static constexpr std::size_t kEditorLineLimit = 20000;

    explicit TResultMemo(QWidget* parent = nullptr);

    // Replaces the whole text in one step.
    void SetText(std::string utf8);
    void SetText(const QString& text);
    // The analysis listing of tally (see TListingLines), shared rather than
    // copied.
    void SetListing(std::shared_ptr<const std::vector<TColourCount>> tally);
    QString Text() const;
    std::size_t LineCount() const;
    bool ShowsLargeText() const;

    // Caret at the start with nothing selected, scrolled to the top, and
    // the keyboard focus on the memo if the window lets it take it.
    void ShowFromStart();
    void SelectAll();
    void Copy();

    // Shows what went wrong in an edit of the long text.
    void SetErrorShower(std::function<void(const QString& message)> show);

    QPlainTextEdit* Editor() const { return editor_; }
    TLargeTextEdit* LargeView() const { return largeView_; }
    // The view now showing the text.
    QWidget* ActiveView() const;

private:
    class TPlainEditor;
    void Activate(QWidget* view);
    // A paste that takes the plain box over the limit, made in the
    // long-text editor instead.
    void PasteLong(const QMimeData* source);

    QPlainTextEdit* editor_ = nullptr;
    TLargeTextEdit* largeView_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

}  // namespace tintora
