#pragma once

#include <QString>

#include <exception>
#include <string>

namespace corvane {

// What the PGN reader throws when it cannot read a text or a file at all.
class PGNDocumentImportError : public std::exception {
  public:
    enum class Kind { invalidPGN, fileTooLarge, fileNotFound, emptyFile };

    static PGNDocumentImportError invalidPGN(const QString& message) { return {Kind::invalidPGN, message}; }
    // sizeText is the file's size as shown to the user.
    static PGNDocumentImportError fileTooLarge(const QString& sizeText) {
        return {Kind::fileTooLarge, sizeText};
    }
    static PGNDocumentImportError fileNotFound() { return {Kind::fileNotFound, {}}; }
    static PGNDocumentImportError emptyFile() { return {Kind::emptyFile, {}}; }

    Kind kind() const { return kind_; }
    // The message of invalidPGN, the size text of fileTooLarge, empty otherwise.
    const QString& payload() const { return payload_; }
    QString errorDescription() const;

    const char* what() const noexcept override { return what_.c_str(); }

    bool operator==(const PGNDocumentImportError& other) const {
        return kind_ == other.kind_ && payload_ == other.payload_;
    }

  private:
    PGNDocumentImportError(Kind kind, QString payload);

    Kind kind_;
    QString payload_;
    std::string what_;
};

// A PGN file the system could not read or write; the text is the system's.
class PGNFileError : public std::exception {
  public:
    explicit PGNFileError(const QString& message) : message_(message), what_(message.toStdString()) {}
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

  private:
    QString message_;
    std::string what_;
};

} // namespace corvane
