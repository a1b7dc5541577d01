#pragma once

#include <QString>

// Cuts the first token off `p_string` at the first `p_seperator`: answers the text
// before it and leaves what follows it in `p_string`. Without a separator the
// whole text is the token and `p_string` becomes empty.
QString get_token(QString &p_string, const QString &p_seperator);
