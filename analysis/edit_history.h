#pragma once
// Undo and redo for the long-text editor, with the steps an editor's user
// expects: characters typed one after another are one step (and the typing
// that follows a paste joins the paste), so are characters deleted one
// after another in one direction within a line; anything else is a step of
// its own. Taking a step back puts the caret at the end of the text it put
// back, doing it again at the end of the text it inserted.
#include <vector>

#include "analysis/piece_text.h"

namespace tintora {

enum class TEditKind { Typing, Pasting, DeletingBackward, DeletingForward, Other };

// Where an edit was: it replaced the text from Start to RemovedEnd (as the
// text stood before) by text that ends at InsertedEnd (as it stands after).
struct TEditPlace {
    TTextPosition Start;
    TTextPosition RemovedEnd;
    TTextPosition InsertedEnd;
};

class TEditHistory {
public:
    // An edit just made, given by the edit that takes it back.
    void Record(TTextEdit undo, TEditKind kind, const TEditPlace& place);
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The last step taken back (or the last taken back done again) in text;
    // answers where the caret goes. Only when CanUndo() (CanRedo()).
    TTextPosition Undo(TPieceText& text);
    TTextPosition Redo(TPieceText& text);
    void Clear();

private:
    struct TStep {
        TTextEdit Edit;  // takes the step back, or does it again
        TEditKind Kind;
        TEditPlace Place;
    };
    // Whether the edit goes on the last step: what kinds follow one another,
    // where it stands, and that it changed only lines the step made.
    bool Continues(const TTextEdit& undo, TEditKind kind, const TEditPlace& place) const;

    std::vector<TStep> undo_;
    std::vector<TStep> redo_;
    // False once the last step was undone or done again: the next edit
    // starts a step of its own.
    bool open_ = false;
};

}  // namespace tintora
