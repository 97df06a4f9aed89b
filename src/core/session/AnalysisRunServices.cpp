#include "core/session/AnalysisRunServices.h"

namespace corvane::AnalysisRunServices {

Hook<void(const GameDocument&)>& addDocumentToLibrary() {
    static Hook<void(const GameDocument&)> hook;
    return hook;
}

Hook<void(bool)>& refreshLibraryAnalysisStatus() {
    static Hook<void(bool)> hook;
    return hook;
}

Hook<void(const GameDocument&)>& refreshQueueStatus() {
    static Hook<void(const GameDocument&)> hook;
    return hook;
}

} // namespace corvane::AnalysisRunServices
