#include "analysis/piece_text.h"

#include <algorithm>
#include <utility>

namespace tintora {

namespace {

bool Continues(const TLinePiece& before, const TLinePiece& after) {
    return before.Source == after.Source && before.First + before.Count == after.First;
}

std::size_t LinesIn(const std::vector<TLinePiece>& pieces) {
    std::size_t count = 0;
    for (const TLinePiece& piece : pieces) count += piece.Count;
    return count;
}

}  // namespace

TPieceLines::TPieceLines(std::vector<TLinePiece> pieces) { Splice(0, 0, std::move(pieces)); }

TPieceLines TPieceLines::OfText(std::string utf8) {
    auto lines = std::make_shared<const TTextLines>(std::move(utf8));
    const std::size_t count = lines->Count();
    return TPieceLines({{std::move(lines), 0, count}});
}

std::size_t TPieceLines::PieceOf(std::size_t line) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), line) -
                                    starts_.begin()) -
           1;
}

std::string TPieceLines::Line(std::size_t line) const {
    if (line >= Count()) return {};
    const std::size_t i = PieceOf(line);
    return pieces_[i].Source->Line(pieces_[i].First + line - starts_[i]);
}

void TPieceLines::Write(std::size_t first, std::size_t last, const TTextSink& sink) const {
    if (last >= Count() || first > last) return;
    for (std::size_t i = PieceOf(first), at = first; at <= last; ++i) {
        const std::size_t until = std::min(last, starts_[i + 1] - 1);
        const TLinePiece& piece = pieces_[i];
        piece.Source->Write(piece.First + at - starts_[i], piece.First + until - starts_[i], sink);
        if (until < last) sink("\n", 1);
        at = until + 1;
    }
}

void TPieceLines::Write(const TTextSink& sink) const {
    if (Count() > 0) Write(0, Count() - 1, sink);
}

std::size_t TPieceLines::Size() const {
    if (pieces_.empty()) return 0;
    std::size_t size = pieces_.size() - 1;  // the line ends between pieces
    for (const TLinePiece& piece : pieces_) {
        size += piece.Source->Size(piece.First, piece.First + piece.Count - 1);
    }
    return size;
}

std::string TPieceLines::Text() const {
    std::string text;
    text.reserve(Size());
    Write([&text](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

std::vector<TLinePiece> TPieceLines::Pieces(std::size_t first, std::size_t count) const {
    std::vector<TLinePiece> taken;
    if (count == 0 || first >= Count()) return taken;
    const std::size_t end = first + count;
    for (std::size_t i = PieceOf(first); i < pieces_.size() && starts_[i] < end; ++i) {
        const std::size_t from = std::max(first, starts_[i]);
        const std::size_t to = std::min(end, starts_[i + 1]);
        taken.push_back({pieces_[i].Source, pieces_[i].First + from - starts_[i], to - from});
    }
    return taken;
}

std::vector<TLinePiece> TPieceLines::Replace(std::size_t first, std::size_t count,
                                             std::vector<TLinePiece> with) {
    std::vector<TLinePiece> removed = Pieces(first, count);
    if (first == Count()) {
        Splice(pieces_.size(), pieces_.size(), std::move(with));
        return removed;
    }
    // The pieces the lines touch are replaced whole: what they hold before
    // and after those lines goes back in around with.
    const std::size_t from = PieceOf(first);
    const std::size_t last = count == 0 ? from : PieceOf(first + count - 1);
    const TLinePiece& head = pieces_[from];
    const TLinePiece& tail = pieces_[last];
    std::vector<TLinePiece> spliced;
    spliced.reserve(with.size() + 2);
    spliced.push_back({head.Source, head.First, first - starts_[from]});
    for (TLinePiece& piece : with) spliced.push_back(std::move(piece));
    const std::size_t tailSkipped = first + count - starts_[last];
    spliced.push_back({tail.Source, tail.First + tailSkipped, tail.Count - tailSkipped});
    Splice(from, last + 1, std::move(spliced));
    return removed;
}

void TPieceLines::Splice(std::size_t from, std::size_t to, std::vector<TLinePiece> with) {
    std::vector<TLinePiece> pieces;
    pieces.reserve(pieces_.size() - (to - from) + with.size());
    // Pieces of no lines are dropped and runs that continue one another
    // joined, so that an edit taken back leaves as few pieces as before.
    auto add = [&pieces](TLinePiece piece) {
        if (piece.Count == 0) return;
        if (!pieces.empty() && Continues(pieces.back(), piece)) {
            pieces.back().Count += piece.Count;
        } else {
            pieces.push_back(std::move(piece));
        }
    };
    // Copies, not moves, out of pieces_, and both lists made before either
    // is put in place: running out of memory leaves the lines as they were.
    for (std::size_t i = 0; i < from; ++i) add(pieces_[i]);
    for (TLinePiece& piece : with) add(std::move(piece));
    for (std::size_t i = to; i < pieces_.size(); ++i) add(pieces_[i]);
    std::vector<std::size_t> starts;
    starts.reserve(pieces.size() + 1);
    starts.push_back(0);
    for (const TLinePiece& piece : pieces) starts.push_back(starts.back() + piece.Count);
    pieces_ = std::move(pieces);
    starts_ = std::move(starts);
}

TPieceText::TPieceText() : lines_(TPieceLines::OfText({})) {}

TPieceText::TPieceText(std::shared_ptr<const TLineSource> lines) {
    const std::size_t count = lines->Count();
    lines_ = count == 0 ? TPieceLines::OfText({}) : TPieceLines({{std::move(lines), 0, count}});
}

TTextPosition TPieceText::End() const {
    const std::size_t last = LineCount() - 1;
    return {last, LineLength(last)};
}

TTextPosition TPieceText::Clamped(TTextPosition position) const {
    position.Line = std::min(position.Line, LineCount() - 1);
    position.Column = std::min(position.Column, LineLength(position.Line));
    return position;
}

TPieceLines TPieceText::Slice(TTextPosition from, TTextPosition to) const {
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    if (from.Line == to.Line) {
        return TPieceLines::OfText(Line(from.Line).substr(from.Column, to.Column - from.Column));
    }
    // The lines between are shared; the two ends are cut, unless whole.
    const std::string first = Line(from.Line);
    const std::string last = Line(to.Line);
    auto ends = std::make_shared<const TTextLines>(first.substr(from.Column) + '\n' +
                                                   last.substr(0, to.Column));
    std::vector<TLinePiece> pieces;
    pieces.push_back(from.Column == 0 ? lines_.Pieces(from.Line, 1).front()
                                      : TLinePiece{ends, 0, 1});
    for (TLinePiece& piece : lines_.Pieces(from.Line + 1, to.Line - from.Line - 1)) {
        pieces.push_back(std::move(piece));
    }
    pieces.push_back(to.Column == last.size() ? lines_.Pieces(to.Line, 1).front()
                                              : TLinePiece{ends, 1, 1});
    return TPieceLines(std::move(pieces));
}

TPieceText::TReplaced TPieceText::Replace(TTextPosition from, TTextPosition to,
                                          const TPieceLines& with) {
    if (with.Count() == 0) return Replace(from, to, std::string_view());
    from = Clamped(from);
    to = Clamped(to);
    if (to < from) std::swap(from, to);
    // The lines from's and to's are replaced whole: from's line up to from,
    // with, then to's line from to.
    const std::string head = Line(from.Line).substr(0, from.Column);
    const std::string tail = Line(to.Line).substr(to.Column);
    const std::size_t count = with.Count();
    const std::string firstInserted = with.Line(0);
    std::vector<TLinePiece> pieces;
    TTextPosition end;
    if (count == 1) {
        pieces.push_back({std::make_shared<const TTextLines>(head + firstInserted + tail), 0, 1});
        end = {from.Line, head.size() + firstInserted.size()};
    } else {
        const std::string lastInserted = with.Line(count - 1);
        auto ends =
            std::make_shared<const TTextLines>(head + firstInserted + '\n' + lastInserted + tail);
        pieces.push_back({ends, 0, 1});
        for (TLinePiece& piece : with.Pieces(1, count - 2)) pieces.push_back(std::move(piece));
        pieces.push_back({ends, 1, 1});
        end = {from.Line + count - 1, lastInserted.size()};
    }
    std::vector<TLinePiece> removed =
        lines_.Replace(from.Line, to.Line - from.Line + 1, std::move(pieces));
    return {{from.Line, count, std::move(removed)}, end};
}

TPieceText::TReplaced TPieceText::Replace(TTextPosition from, TTextPosition to,
                                          std::string_view utf8) {
    return Replace(from, to, TPieceLines::OfText(std::string(utf8)));
}

TTextEdit TPieceText::Apply(const TTextEdit& edit) {
    const std::size_t count = LinesIn(edit.Removed);
    std::vector<TLinePiece> removed = lines_.Replace(edit.First, edit.Inserted, edit.Removed);
    return {edit.First, count, std::move(removed)};
}

}  // namespace tintora
