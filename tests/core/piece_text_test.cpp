// The long-text editor's text without a screen: edits, slices and undo of a
// text held as pieces, against the same edits made to a plain string, and
// what the undo steps take in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/edit_history.h"
#include "analysis/line_source.h"
#include "analysis/piece_text.h"

namespace tintora {
namespace {

// The same text as one string, positions turned into offsets.
struct TPlainText {
    std::string Text;

    std::vector<std::size_t> LineStarts() const {
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 0; i < Text.size(); ++i) {
            if (Text[i] == '\n') starts.push_back(i + 1);
        }
        return starts;
    }
    std::size_t Offset(TTextPosition at) const { return LineStarts()[at.Line] + at.Column; }
    std::string Line(std::size_t line) const {
        const std::vector<std::size_t> starts = LineStarts();
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : Text.size();
        return Text.substr(starts[line], end - starts[line]);
    }
    TTextPosition At(std::size_t offset) const {
        const std::vector<std::size_t> starts = LineStarts();
        const std::size_t line =
            static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                     starts.begin()) -
            1;
        return {line, offset - starts[line]};
    }
};

void ExpectSame(const TPieceText& text, const TPlainText& plain) {
    ASSERT_EQ(text.Text(), plain.Text);
    ASSERT_EQ(text.Lines().Size(), plain.Text.size());
    const std::vector<std::size_t> starts = plain.LineStarts();
    ASSERT_EQ(text.LineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(text.Line(line), plain.Line(line)) << "line " << line;
    }
    EXPECT_EQ(text.End(), plain.At(plain.Text.size()));
}

std::shared_ptr<const std::vector<TColourCount>> Tally(std::size_t entries) {
    auto tally = std::make_shared<std::vector<TColourCount>>();
    for (std::size_t i = 0; i < entries; ++i) {
        tally->push_back({0xFF000000u | static_cast<TPixel>(i * 0x9E3779u & 0xFFFFFF),
                          static_cast<std::uint32_t>(i + 1)});
    }
    return tally;
}

// Random replacements (texts with line ends, empty ones, whole-text ones,
// slices of the text itself put back elsewhere) on a listing and on a
// plain string, compared after each; then every edit is taken back in
// turn, each earlier text met again, and done again to the last.
TEST(PieceText, EditsSlicesAndTheirUndoMatchAPlainString) {
    const auto tally = Tally(300);
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TPieceText text(std::make_shared<TListingLines>(tally));
        TPlainText plain{AnalysisText(*tally)};
        std::mt19937 random(seed);
        auto below = [&random](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
        };
        const std::vector<std::string> inserts = {
            "", "x", "\n", "ab\ncd", "\n\n\n", "(1, 2, 3): 4\n", "\xC3\xA9"};
        std::vector<std::string> before;
        std::vector<TTextEdit> undo;
        for (int step = 0; step < 200; ++step) {
            const std::size_t size = plain.Text.size();
            std::size_t from = below(size + 1);
            std::size_t to = step % 50 == 49 ? size : std::min(size, from + below(40));
            if (step % 50 == 48) from = 0;
            // Never inside the two-byte character.
            auto onCharacter = [&plain](std::size_t at) {
                while (at > 0 && at < plain.Text.size() &&
                       (static_cast<unsigned char>(plain.Text[at]) & 0xC0) == 0x80) {
                    --at;
                }
                return at;
            };
            from = onCharacter(from);
            to = onCharacter(to);
            before.push_back(plain.Text);
            const TTextPosition start = plain.At(from);
            const TTextPosition end = plain.At(to);
            TPieceText::TReplaced replaced;
            std::string inserted;
            if (step % 3 == 2) {
                // A stretch of the text itself, as a copy and paste makes it.
                const std::size_t a = onCharacter(below(size + 1));
                const std::size_t b = onCharacter(std::min(size, a + below(200)));
                inserted = plain.Text.substr(a, b - a);
                const TPieceLines slice = text.Slice(plain.At(b), plain.At(a));
                ASSERT_EQ(slice.Text(), inserted);
                replaced = text.Replace(end, start, slice);
            } else {
                inserted = inserts[below(inserts.size())];
                replaced = text.Replace(start, end, inserted);
            }
            plain.Text.replace(from, to - from, inserted);
            ASSERT_NO_FATAL_FAILURE(ExpectSame(text, plain)) << "step " << step;
            EXPECT_EQ(replaced.End, plain.At(from + inserted.size()));
            undo.push_back(std::move(replaced.Undo));
        }
        const std::string last = plain.Text;
        std::vector<TTextEdit> redo;
        while (!undo.empty()) {
            redo.push_back(text.Apply(undo.back()));
            undo.pop_back();
            ASSERT_EQ(text.Text(), before.back());
            before.pop_back();
        }
        EXPECT_EQ(text.Text(), AnalysisText(*tally));
        // Every split put back together: the listing is one piece again.
        EXPECT_EQ(text.Lines().PieceCount(), 1u);
        while (!redo.empty()) {
            text.Apply(redo.back());
            redo.pop_back();
        }
        EXPECT_EQ(text.Text(), last);
    }
}

TEST(PieceText, SlicesAndPositionsAtTheEdges) {
    TPieceText text(std::make_shared<TTextLines>("first\nsecond\n\nlast"));
    const struct {
        TTextPosition from, to;
        const char* expected;
    } cases[] = {
        {{0, 0}, {3, 4}, "first\nsecond\n\nlast"},
        {{3, 4}, {0, 0}, "first\nsecond\n\nlast"},  // either way round
        {{0, 2}, {0, 4}, "rs"},
        {{1, 6}, {2, 0}, "\n"},
        {{0, 5}, {3, 0}, "\nsecond\n\n"},
        {{2, 0}, {2, 0}, ""},
        // Beyond the text: held to its last line and to a line's end.
        {{0, 99}, {1, 0}, "\n"},
        {{3, 2}, {40, 0}, "la"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const TPieceLines slice = text.Slice(c.from, c.to);
        EXPECT_EQ(slice.Text(), c.expected);
    }
    EXPECT_EQ(text.Clamped({7, 7}), (TTextPosition{3, 4}));
    EXPECT_EQ(text.Clamped({1, 99}), (TTextPosition{1, 6}));

    const TPieceText empty;
    EXPECT_EQ(empty.LineCount(), 1u);
    EXPECT_EQ(empty.Text(), "");
    EXPECT_EQ(empty.End(), (TTextPosition{0, 0}));
}

// A listing of a million lines: an edit at its end, a copy of it whole and
// its deletion cost a few pieces, never a copy of the text.
TEST(PieceText, MillionLinesAreEditedAsFewPieces) {
    const auto tally = Tally(1'000'000);
    TPieceText text(std::make_shared<TListingLines>(tally));
    const std::size_t lines = 1'000'003;
    ASSERT_EQ(text.LineCount(), lines);
    const TTextPosition end = text.End();
    EXPECT_EQ(end, (TTextPosition{lines - 1, 0}));
    text.Replace(end, end, "typed");
    EXPECT_EQ(text.Line(lines - 1), "typed");
    EXPECT_EQ(text.Line(lines - 2), TListingLines(tally).Line(lines - 2));
    EXPECT_LE(text.Lines().PieceCount(), 2u);

    const TPieceLines whole = text.Slice({0, 0}, text.End());
    EXPECT_EQ(whole.Count(), lines);
    EXPECT_LE(whole.PieceCount(), 2u);
    const TTextEdit undoDelete = text.Replace({0, 0}, text.End(), "").Undo;
    EXPECT_EQ(text.Text(), "");
    text.Apply(undoDelete);
    EXPECT_EQ(text.Text(), AnalysisText(*tally) + "typed");

    // The copy put in after itself: twice the lines, still a few pieces.
    text.Replace(text.End(), text.End(), whole);
    EXPECT_EQ(text.LineCount(), 2 * lines - 1);
    EXPECT_LE(text.Lines().PieceCount(), 5u);
    EXPECT_EQ(text.Line(2 * lines - 2), "typed");
}

// Each edit as the editor makes it: the selection or character replaced,
// the kind of edit, and where it was.
struct TEditor {
    TPieceText Text;
    TEditHistory History;
    TTextPosition Caret;

    explicit TEditor(std::string text) : Text(std::make_shared<TTextLines>(std::move(text))) {}
    void Edit(TTextPosition from, TTextPosition to, const std::string& with, TEditKind kind) {
        TPieceText::TReplaced done = Text.Replace(from, to, with);
        History.Record(std::move(done.Undo), kind, {from, to, done.End});
        Caret = done.End;
    }
    void Type(const std::string& with) { Edit(Caret, Caret, with, TEditKind::Typing); }
    void Backspace() {
        Edit({Caret.Line, Caret.Column - 1}, Caret, "", TEditKind::DeletingBackward);
    }
    void Delete() { Edit(Caret, {Caret.Line, Caret.Column + 1}, "", TEditKind::DeletingForward); }
    // The number of steps, each undone in turn: the text and the caret after each.
    std::vector<std::pair<std::string, TTextPosition>> UndoAll() {
        std::vector<std::pair<std::string, TTextPosition>> seen;
        while (History.CanUndo()) {
            const TTextPosition caret = History.Undo(Text);
            seen.push_back({Text.Text(), caret});
        }
        return seen;
    }
};

using TSeen = std::vector<std::pair<std::string, TTextPosition>>;

TEST(EditHistory, StepsAreWhatAnEditorsUserExpects) {
    {
        SCOPED_TRACE("typing is one step, wherever the caret went between");
        TEditor editor("abc def\nghi");
        editor.Caret = {0, 4};
        editor.Type("X");
        editor.Type("Y");
        editor.Type("Z");
        editor.Type("Q");
        EXPECT_EQ(editor.Text.Text(), "abc XYZQdef\nghi");
        EXPECT_EQ(editor.UndoAll(), (TSeen{{"abc def\nghi", {0, 4}}}));
        EXPECT_EQ(editor.History.Redo(editor.Text), (TTextPosition{0, 8}));
        EXPECT_EQ(editor.Text.Text(), "abc XYZQdef\nghi");
    }
    {
        SCOPED_TRACE("a line break, and a paste, start new steps; typing joins the paste");
        TEditor editor("abc def");
        editor.Caret = {0, 3};
        editor.Type("a");
        editor.Type("b");
        editor.Edit(editor.Caret, editor.Caret, "\n", TEditKind::Other);
        editor.Type("c");
        editor.Edit(editor.Caret, editor.Caret, "PP", TEditKind::Pasting);
        editor.Type("d");
        EXPECT_EQ(editor.Text.Text(), "abcab\ncPPd def");
        EXPECT_EQ(editor.UndoAll(), (TSeen{{"abcab\nc def", {1, 1}},
                                           {"abcab\n def", {1, 0}},
                                           {"abcab def", {0, 5}},
                                           {"abc def", {0, 3}}}));
    }
    {
        SCOPED_TRACE("backspaces are one step, a delete after them another");
        TEditor editor("abc def\nghi");
        editor.Caret = {0, 3};
        editor.Backspace();
        editor.Backspace();
        editor.Delete();
        editor.Delete();
        EXPECT_EQ(editor.Text.Text(), "aef\nghi");
        EXPECT_EQ(editor.UndoAll(), (TSeen{{"a def\nghi", {0, 3}}, {"abc def\nghi", {0, 3}}}));
    }
    {
        SCOPED_TRACE("joining two lines is a step of its own");
        TEditor editor("abc def\nghi");
        editor.Edit({0, 7}, {1, 0}, "", TEditKind::DeletingBackward);
        editor.Backspace();
        EXPECT_EQ(editor.Text.Text(), "abc deghi");
        EXPECT_EQ(editor.UndoAll(), (TSeen{{"abc defghi", {0, 7}}, {"abc def\nghi", {1, 0}}}));
    }
    {
        SCOPED_TRACE("typing over a selection, and on: one step back to the selected text");
        TEditor editor("abc def\nghi jkl");
        editor.Edit({0, 1}, {1, 2}, "W", TEditKind::Typing);
        editor.Type("V");
        EXPECT_EQ(editor.Text.Text(), "aWVi jkl");
        EXPECT_EQ(editor.UndoAll(), (TSeen{{"abc def\nghi jkl", {1, 2}}}));
    }
    {
        SCOPED_TRACE("after an undo, typing starts afresh and forgets the redo");
        TEditor editor("abc");
        editor.Caret = {0, 3};
        editor.Type("d");
        editor.Caret = editor.History.Undo(editor.Text);
        editor.Type("e");
        EXPECT_FALSE(editor.History.CanRedo());
        EXPECT_EQ(editor.UndoAll(), (TSeen{{"abc", {0, 3}}}));
        EXPECT_FALSE(editor.History.CanUndo());
    }
}

}  // namespace
}  // namespace tintora
