#pragma once

#include <QString>

#include <exception>
#include <string>

namespace corvane {

// The one failure of reading or checking a pack, with its French text.
class PackError : public std::exception {
  public:
    enum class Kind { unsupportedFormatVersion, malformed, inconsistent, notACorvanePack, empty };

    static PackError unsupportedFormatVersion(qint64 found, qint64 supported);
    // `detail`: which key or byte, in French.
    static PackError malformed(const QString& detail);
    static PackError inconsistent(const QString& detail);
    static PackError notACorvanePack();
    static PackError empty();

    Kind kind() const { return kind_; }
    qint64 found() const { return found_; }
    qint64 supported() const { return supported_; }
    const QString& detail() const { return detail_; }
    // The text shown to the user.
    QString description() const;
    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const PackError& other) const {
        return kind_ == other.kind_ && found_ == other.found_ && supported_ == other.supported_ &&
               detail_ == other.detail_;
    }

  private:
    PackError(Kind kind, QString detail, qint64 found = 0, qint64 supported = 0);

    Kind kind_;
    QString detail_;
    qint64 found_;
    qint64 supported_;
    std::string what_;
};

} // namespace corvane
