#pragma once
// What the long-text editor hands the clipboard: the copied lines as
// pieces (analysis/piece_text.h), written out as text only when a reader
// asks for it. Copying a listing of millions of lines so costs nothing;
// a program that pastes it gets its UTF-8 bytes written straight from the
// listing, and the memo pastes the pieces themselves.
#include <QMimeData>
#include <QStringList>

#include "analysis/piece_text.h"

namespace tintora {

class TTextSliceMime final : public QMimeData {
    Q_OBJECT
public:
    explicit TTextSliceMime(TPieceLines lines) : lines_(std::move(lines)) {}
    const TPieceLines& Lines() const { return lines_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    // text/plain: the lines joined by '\n', as UTF-8 bytes or as a string.
    // Nothing, should there be no memory for them.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    TPieceLines lines_;
};

}  // namespace tintora
