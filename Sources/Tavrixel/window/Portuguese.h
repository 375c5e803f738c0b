#pragma once

namespace tvx {

// Qt's own texts (file dialogs, standard buttons, error texts) in Brazilian
// Portuguese, and Brazilian dates and numbers in Qt's dialogs. Returns false
// when Qt's translation file is not installed (the texts then stay as Qt
// ships them).
bool installPortuguese();

} // namespace tvx
