#pragma once

#include <QImage>

#include <memory>

namespace corvane {

// A square 32-bit picture whose pixels are kept with room to grow. A fresh
// picture pays a page fault per 4 KB on its first write, tens of milliseconds
// for a full-screen board; a board that grows a little while its window is
// resized writes here into memory already mapped.
class RoomyImage {
  public:
    // The picture at `pixels` × `pixels`; its contents are undefined after a change of size.
    QImage& sized(int pixels, QImage::Format format);
    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }

  private:
    std::unique_ptr<uchar[]> pixels_;
    qsizetype capacity_ = 0;
    QImage image_;
};

} // namespace corvane
