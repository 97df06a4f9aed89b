#include "core/model/ChessUtilities.h"

namespace corvane::ChessUtilities {

std::uint8_t squareIndex(QStringView text)
{
    if (text.size() != 2)
        return 64;
    const char16_t file = text[0].toLower().unicode();
    const char16_t rank = text[1].unicode();
    if (file < u'a' || file > u'h' || rank < u'1' || rank > u'8')
        return 64;
    return static_cast<std::uint8_t>((rank - u'1') * 8 + (file - u'a'));
}

} // namespace corvane::ChessUtilities
