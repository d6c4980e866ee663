#include "analysis/edit_history.h"

#include <utility>

namespace tintora {

namespace {

std::size_t LinesIn(const std::vector<TLinePiece>& pieces) {
    std::size_t count = 0;
    for (const TLinePiece& piece : pieces) count += piece.Count;
    return count;
}

bool WithinOneLine(const TEditPlace& place) {
    return place.Start.Line == place.RemovedEnd.Line && place.Start.Line == place.InsertedEnd.Line;
}

}  // namespace

bool TEditHistory::Continues(const TTextEdit& undo, TEditKind kind, const TEditPlace& place) const {
    if (!open_ || undo_.empty()) return false;
    const TStep& last = undo_.back();
    const TEditPlace& was = last.Place;
    bool follows = false;
    switch (kind) {
        case TEditKind::Typing:
            // Typed where the last typing (or paste) ended, replacing nothing.
            follows = (last.Kind == TEditKind::Typing || last.Kind == TEditKind::Pasting) &&
                      place.Start == was.InsertedEnd && place.RemovedEnd == place.Start &&
                      WithinOneLine(place);
            break;
        // Deleting runs stop at a line's end: the deletion that joins two
        // lines is a step of its own.
        case TEditKind::DeletingBackward:
            follows = last.Kind == kind && WithinOneLine(was) && WithinOneLine(place) &&
                      place.RemovedEnd == was.Start;
            break;
        case TEditKind::DeletingForward:
            follows = last.Kind == kind && WithinOneLine(was) && WithinOneLine(place) &&
                      place.Start == was.Start;
            break;
        case TEditKind::Pasting:
        case TEditKind::Other:
            return false;
    }
    // The lines this edit replaced must all be lines the step put in, so
    // that the step's own record takes both back.
    const std::size_t replaced = LinesIn(undo.Removed);
    return follows && undo.First >= last.Edit.First &&
           undo.First + replaced <= last.Edit.First + last.Edit.Inserted;
}

void TEditHistory::Record(TTextEdit undo, TEditKind kind, const TEditPlace& place) {
    redo_.clear();
    if (Continues(undo, kind, place)) {
        TStep& last = undo_.back();
        last.Edit.Inserted = last.Edit.Inserted - LinesIn(undo.Removed) + undo.Inserted;
        switch (kind) {
            case TEditKind::DeletingBackward:
                last.Place.Start = place.Start;
                break;
            case TEditKind::DeletingForward:
                // What this edit removed stood, before the step, right after
                // what the step removed, on the same line.
                last.Place.RemovedEnd.Column += place.RemovedEnd.Column - place.Start.Column;
                break;
            default:
                break;
        }
        last.Place.InsertedEnd = place.InsertedEnd;
    } else {
        undo_.push_back({std::move(undo), kind, place});
    }
    open_ = true;
}

TTextPosition TEditHistory::Undo(TPieceText& text) {
    TStep step = std::move(undo_.back());
    undo_.pop_back();
    step.Edit = text.Apply(step.Edit);
    const TTextPosition caret = step.Place.RemovedEnd;
    redo_.push_back(std::move(step));
    open_ = false;
    return caret;
}

TTextPosition TEditHistory::Redo(TPieceText& text) {
    TStep step = std::move(redo_.back());
    redo_.pop_back();
    step.Edit = text.Apply(step.Edit);
    const TTextPosition caret = step.Place.InsertedEnd;
    undo_.push_back(std::move(step));
    open_ = false;
    return caret;
}

void TEditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    open_ = false;
}

}  // namespace tintora
