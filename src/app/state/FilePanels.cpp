/*
 * Shows the panels that choose a PGN file, a folder, a pack or a save path, and returns the chosen
 * path, or none when the user cancels. Every panel is a QFileDialog drawn by Qt itself, which
 * useFrenchFileDialog sets up before anything else relies on it: both the translated file list and
 * the message row need Qt's own widgets. Each call blocks in exec() until the panel closes, and
 * leaves reading or writing the file to the caller.
 */
#include "app/state/FilePanels.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>

#include <vector>

namespace corvane {

namespace {

// The comparison is case-sensitive, and an extension not listed gets a bare pattern: "txt" gives
// "*.txt".
QString filterFor(const QString& extension) {
    if (extension == u"pgn")
        return QStringLiteral("Fichiers PGN (*.pgn)");
    if (extension == u"pdf")
        return QStringLiteral("Documents PDF (*.pdf)");
    if (extension == u"png")
        return QStringLiteral("Images PNG (*.png)");
    if (extension == u"corvane")
        return QStringLiteral("Paquets Corvane (*.corvane)");
    return QStringLiteral("*.%1").arg(extension);
}

// The file list's sizes and dates in the application's (French) locale.
class FrenchFileList : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Replaces only the display text of the size and date columns. Other roles and columns go
    // through unchanged, as does everything when the source is not a QFileSystemModel.
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files ||
            (index.column() != sizeColumn && index.column() != dateColumn))
            return QIdentityProxyModel::data(index, role);
        // The file system model understands only its own indexes, so the proxy's index is mapped
        // before the file is queried.
        const QModelIndex source = mapToSource(index);
        if (index.column() == dateColumn)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders show an empty size.
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    }

  private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int sizeColumn = 1;
    static constexpr int dateColumn = 3;
};

// Puts the message on a row of its own above the panel's own rows.
void addMessage(QFileDialog& dialog, const QString& message) {
    // Qt's own dialog lays its widgets out in a grid. A native dialog has no such layout and the
    // message would be dropped, so callers run useFrenchFileDialog first.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (message.isEmpty() || !grid)
        return;
    struct Cell {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Cell> cells;
    // Taking an item out shifts the indexes after it, hence the walk from last to first. All the
    // items are out before any goes back, so none is met twice, and each position is read before
    // its item leaves the grid.
    for (int i = grid->count() - 1; i >= 0; --i) {
        Cell cell{};
        grid->getItemPosition(i, &cell.row, &cell.column, &cell.rows, &cell.columns);
        cell.item = grid->takeAt(i);
        cells.push_back(cell);
    }
    // Every item moves down by one row and keeps its column and spans: one at row 0 over 2 columns
    // lands at row 1 over the same 2. That frees row 0 for the label.
    for (const Cell& cell : cells)
        grid->addItem(cell.item, cell.row + 1, cell.column, cell.rows, cell.columns);
    auto* label = new QLabel(message, &dialog);
    label->setObjectName(QStringLiteral("corvane.openPanel.message"));
    // Plain text shows characters such as "<" as written, instead of letting Qt detect markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, grid->columnCount());
}

} // namespace

// The native dialog must be off before the proxy is set, as a proxy model has no effect on a
// native one. The dialog is the proxy's parent and deletes it.
void useFrenchFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new FrenchFileList(&dialog));
}

std::optional<QString> presentOpenPGNPanel(QWidget* parent) {
    return presentOpenPGNPanel(OpenPanelWording{QStringLiteral("Ouvrir un fichier PGN"), {}, {}}, parent);
}

std::optional<QString> presentOpenPGNPanel(const OpenPanelWording& wording, QWidget* parent) {
    // Without a parent the panel attaches to the active window, so it still opens over the window
    // in use.
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), wording.title, QDir::homePath(),
                       filterFor(QStringLiteral("pgn")));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    useFrenchFileDialog(dialog);
    if (!wording.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, wording.prompt);
    addMessage(dialog, wording.message);
    // The list is tested as well as the result, because first() must not be called on an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> presentSavePanel(const QString& title, const QString& suggestedName,
                                        const QString& extension, QWidget* parent) {
    // Joining the name to the home folder opens the panel there with the name filled in. An
    // absolute suggested path is kept as it is by filePath.
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), title,
                       QDir::home().filePath(suggestedName), filterFor(extension));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Completes a name typed without a suffix: "partie" with "pgn" is returned as "partie.pgn".
    dialog.setDefaultSuffix(extension);
    // With this option off, the panel asks before it accepts the name of an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    useFrenchFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace corvane

namespace corvane {

std::optional<QString> presentOpenFolderPanel(const QString& title, QWidget* parent, const QString& prompt) {
    return presentOpenFolderPanel(OpenPanelWording{title, prompt, {}}, parent);
}

std::optional<QString> presentOpenFolderPanel(const OpenPanelWording& wording, QWidget* parent) {
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), wording.title, QDir::homePath());
    // Directory mode makes the result a folder, and ShowDirsOnly keeps files out of the list.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    useFrenchFileDialog(dialog);
    if (!wording.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, wording.prompt);
    addMessage(dialog, wording.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace corvane

namespace corvane {

std::optional<QString> presentOpenPackPanel(QWidget* parent) {
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), QStringLiteral("Installer un paquet"),
                       QDir::homePath());
    // The first filter applies when the panel opens; JSON files appear once the user switches to
    // the second.
    dialog.setNameFilters(
        {QStringLiteral("Paquets Corvane (*.corvane *.CORVANE)"), QStringLiteral("Fichiers JSON (*.json)")});
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    useFrenchFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace corvane
