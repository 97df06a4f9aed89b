#pragma once

#include "core/model/GameDocument.h"

#include <QObject>

#include <memory>
#include <vector>

namespace corvane {

// Games waiting for the user to pick one of them in the game picker.
class ImportFlowStore : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    const std::vector<std::shared_ptr<GameDocument>>& pendingDocuments() const { return pendingDocuments_; }
    // Always announced: documents have no equality.
    void setPendingDocuments(std::vector<std::shared_ptr<GameDocument>> documents) {
        pendingDocuments_ = std::move(documents);
        emit pendingDocumentsChanged();
    }

    bool showGamePicker() const { return showGamePicker_; }
    void setShowGamePicker(bool show) {
        if (show == showGamePicker_)
            return;
        showGamePicker_ = show;
        emit showGamePickerChanged();
    }

  signals:
    void pendingDocumentsChanged();
    void showGamePickerChanged();

  private:
    std::vector<std::shared_ptr<GameDocument>> pendingDocuments_;
    bool showGamePicker_ = false;
};

} // namespace corvane
