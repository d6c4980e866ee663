// The pictures of `analyze --format svg` as Qt reads them: parsed as XML
// whatever the file's name, drawn with every swatch in its colour and every
// bar as long as its share.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "cli/output/svg_output.h"
#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"

// Failures show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tintora::cli_test {
namespace {

// One swatch row: the plate with its label, the whole track and the bar.
struct TRow {
    QString Label;
    QColor Fill;
    QRectF Plate, Track, Bar;
};

struct TPicture {
    QString Error;  // empty when the XML is well formed
    QString Title;
    std::vector<QString> Texts;  // every <text>, in document order
    std::vector<TRow> Rows;
};

QRectF RectOf(const QXmlStreamAttributes& a) {
    return {a.value("x").toDouble(), a.value("y").toDouble(), a.value("width").toDouble(),
            a.value("height").toDouble()};
}

TPicture Parse(const std::string& svg) {
    TPicture picture;
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    TRow row;
    std::vector<QRectF> rowRects;
    bool inRow = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("g") && xml.attributes().isEmpty()) {
                inRow = true;
                row = TRow{};
                rowRects.clear();
            } else if (name == QLatin1String("title")) {
                picture.Title = xml.readElementText();
            } else if (name == QLatin1String("rect") && inRow) {
                if (rowRects.empty()) row.Fill = QColor(xml.attributes().value("fill").toString());
                rowRects.push_back(RectOf(xml.attributes()));
            } else if (name == QLatin1String("text")) {
                picture.Texts.push_back(xml.readElementText());
                if (inRow) row.Label = picture.Texts.back();
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("g") && inRow) {
            inRow = false;
            if (rowRects.size() == 3) {
                row.Plate = rowRects[0];
                row.Track = rowRects[1];
                row.Bar = rowRects[2];
            }
            picture.Rows.push_back(row);
        }
    }
    if (xml.hasError()) picture.Error = xml.errorString();
    return picture;
}

QImage Render(const std::string& svg) {
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    EXPECT_TRUE(renderer.isValid());
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);  // anything the picture fails to cover shows
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

// The length of the bar drawn in `row`: the run of its exact colour along
// the middle of the track, from just inside the left edge (the edges carry
// the outline).
double DrawnBarLength(const QImage& image, const TRow& row) {
    const int y = static_cast<int>(row.Track.center().y());
    const int left = static_cast<int>(row.Track.left());
    int x = left + 2;
    while (x < image.width() && QColor(image.pixel(x, y)) == row.Fill) ++x;
    return x - left;
}

std::string WriteSvg(const std::string& title, const std::vector<TColourCount>& tally,
                     std::uint64_t swatches) {
    std::string out;
    cli::WriteAnalysisSvg(title, tally.size(), cli::TotalPixels(tally.data(), tally.size()),
                          tally.data(), tally.size(), swatches,
                          [&out](const char* data, std::size_t size) { out.append(data, size); });
    return out;
}

constexpr TPixel kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kBlack = 0xFF000000,
                 kWhite = 0xFFFFFFFF;

// 21 pixels: white 1, black 2, yellow 3, blue 6, red 9, met in that order,
// so that the order by count is the reverse of the order of appearance.
class SvgPicture : public testing::Test {
protected:
    void SetUp() override {
        std::vector<TPixel> pixels;
        for (const auto& [colour, n] : std::vector<std::pair<TPixel, int>>{
                 {kWhite, 1}, {kBlack, 2}, {kYellow, 3}, {kBlue, 6}, {kRed, 9}}) {
            pixels.insert(pixels.end(), n, colour);
        }
        std::vector<std::vector<TPixel>> rows;
        for (int y = 0; y < 3; ++y)
            rows.emplace_back(pixels.begin() + 7 * y, pixels.begin() + 7 * y + 7);
        file_ = dir_.Write("known.bmp", Bmp24(rows));
    }
    std::string Analyze(std::vector<std::string> options) {
        options.insert(options.begin(), {"analyze", "--format", "svg"});
        options.push_back(file_);
        const TCliRun run = RunCli(options);
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        return run.Out;
    }
    // Each swatch drawn in its colour, plate and bar, the bar as long as the
    // share of the track, within a pixel of rounding.
    void ExpectDrawnAsParsed(const std::string& svg, const TPicture& picture,
                             const std::vector<int>& counts, int total) {
        const QImage image = Render(svg);
        ASSERT_EQ(picture.Rows.size(), counts.size());
        double previous = 1e9;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const TRow& row = picture.Rows[i];
            SCOPED_TRACE(row.Label.toStdString());
            const QPoint plateEnd(static_cast<int>(row.Plate.right()) - 4,
                                  static_cast<int>(row.Plate.center().y()));
            EXPECT_EQ(QColor(image.pixel(plateEnd)), row.Fill);
            const double expected = row.Track.width() * counts[i] / total;
            const double drawn = DrawnBarLength(image, row);
            EXPECT_NEAR(drawn, expected, 1.5);
            EXPECT_LE(drawn, previous);
            previous = drawn;
        }
    }
    TScratchDir dir_;
    std::string file_;
};

TEST_F(SvgPicture, KnownCountsGiveExactlyThoseSwatchesAndShares) {
    const std::string svg = Analyze({});
    const TPicture picture = Parse(svg);
    ASSERT_EQ(picture.Error, "");
    EXPECT_EQ(picture.Title.toStdString(), file_ + ": 5 distinct colours, 21 pixels");
    ASSERT_GE(picture.Texts.size(), 2u);
    EXPECT_EQ(picture.Texts[0].toStdString(), file_);
    EXPECT_EQ(picture.Texts[1], "5 distinct colours, 21 pixels");
    std::vector<QString> labels;
    std::vector<QColor> fills;
    for (const TRow& row : picture.Rows) {
        labels.push_back(row.Label);
        fills.push_back(row.Fill);
    }
    EXPECT_EQ(labels,
              (std::vector<QString>{"#FF0000: 9 pixels, 42.86 %", "#0000FF: 6 pixels, 28.57 %",
                                    "#FFFF00: 3 pixels, 14.29 %", "#000000: 2 pixels, 9.52 %",
                                    "#FFFFFF: 1 pixel, 4.76 %"}));
    EXPECT_EQ(fills, (std::vector<QColor>{QColor(Qt::red), QColor(Qt::blue), QColor(Qt::yellow),
                                          QColor(Qt::black), QColor(Qt::white)}));
    ExpectDrawnAsParsed(svg, picture, {9, 6, 3, 2, 1}, 21);
}

TEST_F(SvgPicture, TopTwoOfFiveSumsTheOtherThreeInOneNeutralBar) {
    const std::string svg = Analyze({"--top", "2"});
    const TPicture picture = Parse(svg);
    ASSERT_EQ(picture.Error, "");
    ASSERT_EQ(picture.Rows.size(), 3u);
    EXPECT_EQ(picture.Rows[0].Label, "#FF0000: 9 pixels, 42.86 %");
    EXPECT_EQ(picture.Rows[1].Label, "#0000FF: 6 pixels, 28.57 %");
    EXPECT_EQ(picture.Rows[2].Label, "3 other colours, 28.57 %");
    // The neutral grey is none of the picture's colours.
    for (const QColor c : {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::yellow), QColor(Qt::black),
                           QColor(Qt::white)}) {
        EXPECT_NE(picture.Rows[2].Fill, c);
    }
    ExpectDrawnAsParsed(svg, picture, {9, 6, 6}, 21);
    // The heading still counts every colour.
    EXPECT_EQ(picture.Texts[1], "5 distinct colours, 21 pixels");
}

TEST_F(SvgPicture, FileNameFullOfMarkupStillParses) {
    const std::string name = "a<b>&c\"d'e]]>\xFF\x1B.bmp";
    std::string bytes = ReadWholeFile(file_);
    const std::string hostile = dir_.Write(name, bytes);
    const TCliRun run = RunCli({"analyze", "--format", "svg", hostile});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const TPicture picture = Parse(run.Out);
    ASSERT_EQ(picture.Error, "");
    const QString shown =
        QString::fromStdString(dir_.Path().string()) + "/a<b>&c\"d'e]]>\uFFFD\uFFFD.bmp";
    EXPECT_EQ(picture.Title, shown + ": 5 distinct colours, 21 pixels");
    EXPECT_EQ(picture.Rows.size(), 5u);
}

// Names no file system gives, straight to the writer: every one parses, and
// the heading reads back as the cleaned name, shortened to fit if long.
TEST(SvgNames, AnyBytesGiveWellFormedXml) {
    const QString ellipsis = QStringLiteral("\u2026");
    struct {
        std::string name;
        QString heading;
    } const cases[] = {
        {"<&>\"'", "<&>\"'"},
        {"</text></svg><script>x</script>", "</text></svg><script>x</script>"},
        {std::string("nul\0byte", 8), "nul\uFFFDbyte"},
        {"\x01\x02\x7F\xC2\x9F", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80\xF8\x88\x80\x80\x80", QString(8, QChar(0xFFFD))},
        {"", ""},
        {std::string(300, '&'), QString(59, '&') + ellipsis},
        {"\xE6\x97\xA5" + std::string(100, 'x'), "\u65E5" + QString(57, 'x') + ellipsis},
    };
    for (const auto& c : cases) {
        const std::string svg = WriteSvg(c.name, {{kRed, 1}}, 64);
        const TPicture picture = Parse(svg);
        SCOPED_TRACE(testing::PrintToString(c.name));
        EXPECT_EQ(picture.Error, "");
        ASSERT_FALSE(picture.Texts.empty());
        EXPECT_EQ(picture.Texts[0], c.heading);
        EXPECT_EQ(picture.Rows.size(), 1u);
        EXPECT_EQ(svg.find("script>"), std::string::npos);
        EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(svg)).isValid());
    }
    // The title keeps the whole name that the heading shortens.
    EXPECT_EQ(Parse(WriteSvg(std::string(300, '&'), {{kRed, 1}}, 64)).Title,
              QString(300, '&') + ": 1 distinct colour, 1 pixel");
}

TEST(SvgEdges, OneColourFillsTheTrackAndNoColoursSaySo) {
    const std::string one = WriteSvg("one.bmp", {{kBlue, 12}}, 64);
    const TPicture onePicture = Parse(one);
    ASSERT_EQ(onePicture.Error, "");
    ASSERT_EQ(onePicture.Rows.size(), 1u);  // no neutral bar for nothing
    EXPECT_EQ(onePicture.Rows[0].Label, "#0000FF: 12 pixels, 100.00 %");
    const QImage image = Render(one);
    EXPECT_NEAR(DrawnBarLength(image, onePicture.Rows[0]), onePicture.Rows[0].Track.width(), 1.5);

    const std::string empty = WriteSvg("empty.bmp", {}, 64);
    const TPicture emptyPicture = Parse(empty);
    ASSERT_EQ(emptyPicture.Error, "");
    EXPECT_TRUE(emptyPicture.Rows.empty());
    EXPECT_EQ(emptyPicture.Texts,
              (std::vector<QString>{"empty.bmp", "0 distinct colours, 0 pixels", "no colours"}));
    // Nothing divided by zero: no NaN or infinity anywhere, and it draws.
    EXPECT_EQ(empty.find("nan"), std::string::npos);
    EXPECT_EQ(empty.find("inf"), std::string::npos);
    const QImage blank = Render(empty);
    EXPECT_GT(blank.height(), 80);
    EXPECT_EQ(QColor(blank.pixel(blank.width() - 1, blank.height() - 1)), QColor(Qt::white));
}

}  // namespace
}  // namespace tintora::cli_test
