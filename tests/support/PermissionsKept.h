#pragma once

#include <QFile>
#include <QString>

namespace tallyra::test
{

// The permissions a file or folder has when this is made, given back to it
// when this goes, however the test ends: a folder that a test made read-only
// lets its files be removed again, and the test's temporary folder with
// them (the superuser passes over permissions; a user does not).
class PermissionsKept
{
public:
    explicit PermissionsKept(const QString &path) : path_(path), kept_(QFile::permissions(path)) {}
    ~PermissionsKept()
    {
        if (kept_.toInt() != 0)
            QFile::setPermissions(path_, kept_);
    }
    PermissionsKept(const PermissionsKept &) = delete;
    PermissionsKept &operator=(const PermissionsKept &) = delete;

private:
    QString path_;
    QFile::Permissions kept_;
};

} // namespace tallyra::test
