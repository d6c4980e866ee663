#include "app/text_slice_mime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <new>

namespace tintora {

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

QStringList TTextSliceMime::formats() const { return {kPlainText}; }

bool TTextSliceMime::hasFormat(const QString& mimeType) const { return mimeType == kPlainText; }

QVariant TTextSliceMime::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType != kPlainText) return {};
    // Asked for by Qt, from its event loop, where an exception must not go.
    try {
        // Sized once: a listing of millions of lines is not copied on as
        // the array grows.
        QByteArray utf8;
        utf8.reserve(static_cast<qsizetype>(lines_.Size()));
        lines_.Write([&utf8](const char* data, std::size_t size) {
            utf8.append(data, static_cast<qsizetype>(size));
        });
        if (type.id() == QMetaType::QString) return QString::fromUtf8(utf8);
        return utf8;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace tintora
