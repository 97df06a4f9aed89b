#pragma once

#include <QString>

namespace corvane {

// The characters a sanitised name may keep.
enum class FileNameCharacters {
    // Anything but "/" and control characters.
    any,
    // ASCII letters, digits, ".", "_" and "-" only.
    portable,
};

// A file name built from a title or a name, safe to put on disk: each
// refused character (one user-perceived character, accents and emoji
// included) becomes "_", a leading "." becomes "_" (so neither "." nor ".."
// nor a hidden file can come out), at most maxCharacters characters when
// positive and never more than 255 bytes in UTF-8. An empty result gives
// `fallback`.
QString sanitizeFileName(const QString& text, const QString& fallback,
                         FileNameCharacters allowed = FileNameCharacters::any, int maxCharacters = 0);

} // namespace corvane
