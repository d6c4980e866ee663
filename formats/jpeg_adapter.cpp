// The JPEG adapter. libjpeg reports a fatal error by calling error_exit,
// which must not return; here it jumps back to the one setjmp in
// DecodeJpeg, which turns the library's message into an exception. So
// that the jump skips no destructor and leaves no local indeterminate,
// every C++ object the decode touches lives in one session on the heap,
// made before the setjmp, and every library call is made from DecodeJpeg
// itself.
#include "formats/jpeg_adapter.h"

#include "common/pages_ahead.h"
#include "formats/budgeted_map.h"
#include "platform/exceptions.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace tintora::formats {

namespace {

// A progressive file may hold any number of scans, each a pass over the
// whole picture: a few kilobytes of scans could keep the decoder busy for
// minutes. Real files use about ten; a script that refines every band of
// coefficients bit by bit stays well under this.
constexpr int kMaxScans = 100;

struct TJpegErrors {
    jpeg_error_mgr Base;  // first, so that libjpeg's pointer is ours too
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    // libjpeg ran out of the memory it was allowed (see max_memory_to_use).
    bool OutOfMemory;
};

struct TJpegSession {
    jpeg_decompress_struct Info;
    TJpegErrors Errors;
    jpeg_progress_mgr Progress;
    bool Created = false;
    // Charges live here, not on DecodeJpeg's stack, which a jump leaves.
    TBudgetCharge StoreCharge;
    TBudgetedMap Target;
    std::optional<TPagesMappedAhead> PagesAhead;  // declared after Target: stops before it goes
    std::vector<JSAMPLE> Row;

    explicit TJpegSession(TMemoryBudget& budget) : Target(budget) {
        std::memset(&Info, 0, sizeof Info);
        std::memset(&Errors, 0, sizeof Errors);
        std::memset(&Progress, 0, sizeof Progress);
    }
    ~TJpegSession() {
        if (Created) jpeg_destroy_decompress(&Info);
    }
};

[[noreturn]] void JumpWith(j_common_ptr info, const char* message) {
    auto* errors = reinterpret_cast<TJpegErrors*>(info->err);
    std::snprintf(errors->Message, sizeof errors->Message, "%s", message);
    std::longjmp(errors->Jump, 1);
}

[[noreturn]] void ExitByJump(j_common_ptr info) {
    const int code = info->err->msg_code;
    // Without a backing store (libjpeg-turbo has none), a coefficient store
    // over max_memory_to_use fails as "Backing store not supported".
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
        reinterpret_cast<TJpegErrors*>(info->err)->OutOfMemory = true;
    }
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    JumpWith(info, message);
}

// Warnings mean corrupt data that the library would paper over (cut files
// come out grey below the cut), so they end the decode; only those that
// leave every pixel as the file stores it pass.
void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace output
    switch (info->err->msg_code) {
        case JWRN_ADOBE_XFORM:
        case JWRN_JFIF_MAJOR:
        case JWRN_BOGUS_ICC:
        case JWRN_EXTRANEOUS_DATA:  // junk between segments, skipped whole
            return;
        default:
            ExitByJump(info);
    }
}

void OutputNothing(j_common_ptr) {}

void CountScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        char message[JMSG_LENGTH_MAX];  // nothing the jump would have to destroy
        std::snprintf(message, sizeof message,
                      "more than %d scans in a progressive picture, the most that are decoded",
                      kMaxScans);
        JumpWith(info, message);
    }
}

const char* ColourSpaceName(J_COLOR_SPACE space) {
    switch (space) {
        case JCS_GRAYSCALE:
            return "greyscale";
        case JCS_RGB:
            return "RGB";
        case JCS_YCbCr:
            return "YCbCr";
        case JCS_CMYK:
            return "CMYK";
        case JCS_YCCK:
            return "YCCK";
        default:
            return "unknown";
    }
}

// x * y / 255 rounded to nearest, for 0 <= x, y <= 255.
std::uint8_t ScaledProduct(unsigned x, unsigned y) {
    return static_cast<std::uint8_t>((x * y + 127) / 255);
}

void ConvertRow(const JSAMPLE* samples, J_COLOR_SPACE out, TPixelRowRef row) {
    const std::size_t width = row.size();
    switch (out) {
        case JCS_GRAYSCALE:
            for (std::size_t x = 0; x < width; ++x) {
                row[x] = MakePixel(samples[x], samples[x], samples[x], 0xFF);
            }
            return;
        case JCS_CMYK:
            // Adobe's inverted samples: a stored C of 255 is no cyan ink.
            for (std::size_t x = 0; x < width; ++x) {
                const JSAMPLE* p = samples + 4 * x;
                row[x] = MakePixel(ScaledProduct(p[0], p[3]), ScaledProduct(p[1], p[3]),
                                   ScaledProduct(p[2], p[3]), 0xFF);
            }
            return;
        default:
            for (std::size_t x = 0; x < width; ++x) {
                const JSAMPLE* p = samples + 3 * x;
                row[x] = MakePixel(p[0], p[1], p[2], 0xFF);
            }
            return;
    }
}

// Colour pictures come out of the library straight as the map's words:
// on a little-endian machine a word 0xFFRRGGBB is the bytes B, G, R, 0xFF,
// which libjpeg-turbo writes itself (the same samples as its RGB output,
// without a pass over every pixel to reorder them).
#if defined(JCS_EXTENSIONS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE WordOrder = JCS_EXT_BGRA;
#else
constexpr J_COLOR_SPACE WordOrder = JCS_RGB;
#endif

}  // namespace

void DecodeJpeg(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink) {
    TMemoryBudget& budget = *request.Budget;
    const auto session = std::make_unique<TJpegSession>(budget);
    jpeg_decompress_struct& info = session->Info;
    info.err = jpeg_std_error(&session->Errors.Base);
    session->Errors.Base.error_exit = ExitByJump;
    session->Errors.Base.emit_message = EmitMessage;
    session->Errors.Base.output_message = OutputNothing;
    if (setjmp(session->Errors.Jump) != 0) {
        if (session->Errors.OutOfMemory) {
            throw EOutOfMemory(std::string("libjpeg: ") + session->Errors.Message +
                               ": its coefficient store is over the " +
                               std::to_string(budget.Left()) + " bytes left of the " +
                               std::to_string(budget.Limit()) + "-byte memory budget of a load");
        }
        FailDecode("JPEG", session->Errors.Message);
    }

    jpeg_create_decompress(&info);
    session->Created = true;
    session->Progress.progress_monitor = CountScans;
    info.progress = &session->Progress;
    jpeg_mem_src(&info, file.Bytes.data(), static_cast<unsigned long>(file.Bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        FailDecode("JPEG", "the file holds tables but no picture");
    }

    report.Text("Format", "JPEG");
    report.Integer("Width", info.image_width);
    report.Integer("Height", info.image_height);
    report.Integer("Bit Depth", info.data_precision);
    report.Integer("Components", info.num_components);
    report.Text("Colour Space", ColourSpaceName(info.jpeg_color_space));
    report.Integer("Frames", 1);
    report.Text("Compression",
                info.arith_code
                    ? (info.progressive_mode ? "progressive, arithmetic" : "sequential, arithmetic")
                    : (info.progressive_mode ? "progressive, Huffman" : "sequential, Huffman"));

    CheckPixmapSize(info.image_height, info.image_width);
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
            info.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            info.out_color_space = JCS_CMYK;
            break;
        default:
            info.out_color_space = WordOrder;
            break;
    }
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;

    // A picture of more than one scan (progressive, or sequential with its
    // components apart) keeps every coefficient until the last scan: 128
    // bytes an 8 x 8 block of each component, as libjpeg rounds the rows
    // and columns of blocks up to the sampling factors. It is charged with
    // the map before libjpeg takes it, and libjpeg may not go past the
    // budget either: it would otherwise ask the system for gigabytes on
    // behalf of a few megabytes of file.
    std::int64_t storeBytes = 0;
    if (jpeg_has_multiple_scans(&info)) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const auto roundUp = [](std::int64_t n, std::int64_t step) {
                return (n + step - 1) / step * step;
            };
            storeBytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                          roundUp(component.height_in_blocks, component.v_samp_factor) *
                          static_cast<std::int64_t>(sizeof(JBLOCK));
        }
    }
    session->Target.Size(info.image_height, info.image_width);
    session->StoreCharge =
        TBudgetCharge(budget, storeBytes, "libjpeg's coefficient store of a multi-scan picture");
    // The store and what is left; libjpeg's own small pools come out of it.
    info.mem->max_memory_to_use = static_cast<long>(storeBytes + budget.Left() + (1 << 20));
    jpeg_start_decompress(&info);

    TPixmap& map = session->Target.Map();
    if (map.size() != info.output_height || map.width() != info.output_width) {
        FailDecode("JPEG", "the output size differs from the picture's");
    }
    session->PagesAhead.emplace(map.data(), map.size() * map.width() * sizeof(TPixel),
                                request.Threads);
    if (info.out_color_space == WordOrder && WordOrder != JCS_RGB) {
        constexpr JDIMENSION Batch = 16;  // more rows than one call gives back
        while (info.output_scanline < info.output_height) {
            const JDIMENSION y = info.output_scanline;
            const JDIMENSION count = std::min(Batch, info.output_height - y);
            JSAMPROW rows[Batch];
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = reinterpret_cast<JSAMPROW>(map[std::size_t{y} + i].data());
            }
            if (jpeg_read_scanlines(&info, rows, count) == 0) {
                FailDecode("JPEG", "the data ends before the last row");
            }
        }
    } else {
        session->Row.resize(std::size_t{info.output_width} *
                            static_cast<std::size_t>(info.output_components));
        while (info.output_scanline < info.output_height) {
            const JDIMENSION y = info.output_scanline;
            JSAMPROW rows[1] = {session->Row.data()};
            if (jpeg_read_scanlines(&info, rows, 1) != 1) {
                FailDecode("JPEG", "the data ends before the last row");
            }
            ConvertRow(session->Row.data(), info.out_color_space, map[y]);
        }
    }
    session->PagesAhead.reset();
    jpeg_finish_decompress(&info);
    report.FramesDecoded = 1;
    if (!request.DescribeOnly) sink(map, WholeFrame(map));
}

}  // namespace tintora::formats
