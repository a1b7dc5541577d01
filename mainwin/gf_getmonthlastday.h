#pragma once

#include <QDate>

// The last day of the month of `argdate`; a null (invalid) date gives null.
QDate gf_getmonthlastday(const QDate &argdate);
