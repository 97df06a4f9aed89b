#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QFileDialog;

namespace corvane {

// Qt's own file dialog rather than the desktop's, so that it reads in French
// and in the window's colours everywhere; its list writes sizes and dates in
// French too (Qt's own list takes the system's language for them).
void useFrenchFileDialog(QFileDialog& dialog);

// What an open panel says: its title, its button and, above the files, a line telling what to choose.
struct OpenPanelWording {
    QString title;
    QString prompt;
    QString message;
};

// The panels of the exercise imports.
inline const OpenPanelWording exercisesFileWording{
    QStringLiteral("Importer un lot d'exercices"), QStringLiteral("Importer"),
    QStringLiteral("Choisissez un fichier PGN. Chaque partie qu'il contient devient un exercice.")};
inline const OpenPanelWording exercisesFolderWording{
    QStringLiteral("Importer un dossier d'exercices"), QStringLiteral("Importer"),
    QStringLiteral("Choisissez un dossier contenant un fichier PGN par exercice.")};

// The modal open panel for one PGN file, titled "Ouvrir un fichier PGN";
// none when the user cancels.
std::optional<QString> presentOpenPGNPanel(QWidget* parent = nullptr);
// The same, saying what the wording says.
std::optional<QString> presentOpenPGNPanel(const OpenPanelWording& wording, QWidget* parent = nullptr);

// A modal save panel with a title, a suggested file name and one file
// type ("pgn", "pdf", "png"); none when the user cancels.
std::optional<QString> presentSavePanel(const QString& title, const QString& suggestedName,
                                        const QString& extension, QWidget* parent = nullptr);

// The modal open panel for one folder, under the title, its button saying
// `prompt` when one is given; none when the user cancels.
std::optional<QString> presentOpenFolderPanel(const QString& title, QWidget* parent = nullptr,
                                              const QString& prompt = {});
// The same, saying what the wording says.
std::optional<QString> presentOpenFolderPanel(const OpenPanelWording& wording, QWidget* parent = nullptr);

// The modal open panel for one pack file, titled "Installer un paquet"; none
// when the user cancels.
std::optional<QString> presentOpenPackPanel(QWidget* parent = nullptr);

} // namespace corvane
