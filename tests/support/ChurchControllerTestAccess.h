#pragma once

#include "controller/ChurchController.h"

namespace tvx {

// The state only the church controller writes, reached by tests that check
// it or stage a case (a loaded Bible, the verse steps' generation).
struct ChurchControllerTestAccess {
    static Generation &verseGeneration(ChurchController &c) { return c.verseGeneration_; }
    static std::shared_ptr<const Bible> &bible(ChurchController &c) { return c.bible_; }
    static std::optional<QString> &loadedBibleFile(ChurchController &c) { return c.loadedBibleFile_; }
};

} // namespace tvx
