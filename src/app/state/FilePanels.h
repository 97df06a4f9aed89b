#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

// The modal open panel for one PGN file, titled "Ouvrir un fichier PGN";
// none when the user cancels.
std::optional<QString> presentOpenPGNPanel(QWidget* parent = nullptr);

// A modal save panel with a title, a suggested file name and one file
// type ("pgn", "pdf", "png"); none when the user cancels.
std::optional<QString> presentSavePanel(const QString& title, const QString& suggestedName,
                                        const QString& extension, QWidget* parent = nullptr);

// The modal open panel for one folder, under the title, its button saying
// `prompt` when one is given; none when the user cancels.
std::optional<QString> presentOpenFolderPanel(const QString& title, QWidget* parent = nullptr,
                                              const QString& prompt = {});

// The modal open panel for one pack file, titled "Installer un paquet"; none
// when the user cancels.
std::optional<QString> presentOpenPackPanel(QWidget* parent = nullptr);

} // namespace corvane
