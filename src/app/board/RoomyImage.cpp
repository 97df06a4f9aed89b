/*
 * Wraps a reusable buffer in a square QImage, allocating again only when the asked size outgrows
 * it.
 */
#include "app/board/RoomyImage.h"

namespace corvane {

QImage& RoomyImage::sized(int pixels, QImage::Format format) {
    if (image_.width() == pixels && image_.height() == pixels && image_.format() == format)
        return image_;
    const qsizetype bytes = qsizetype(pixels) * pixels * 4;
    // Dropped first: it points into the memory replaced below.
    image_ = QImage();
    if (bytes > capacity_) {
        // A side of 800 reserves 1000 × 1000 × 4 bytes, so growth up to 1000 reuses them.
        const qsizetype roomy = pixels + pixels / 4;
        capacity_ = roomy * roomy * 4;
        pixels_ = std::make_unique_for_overwrite<uchar[]>(capacity_);
    }
    image_ = QImage(pixels_.get(), pixels, pixels, qsizetype(pixels) * 4, format);
    return image_;
}

} // namespace corvane
