#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace tallyra::test
{

// The process runs in the time zone `zone` (a TZ name such as
// "America/New_York") while the object lives.
class InZone
{
public:
    explicit InZone(const char *zone) : old_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~InZone()
    {
        if (old_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old_);
        tzset();
    }
    InZone(const InZone &) = delete;
    InZone &operator=(const InZone &) = delete;

private:
    QByteArray old_;
};

} // namespace tallyra::test
