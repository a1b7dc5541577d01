#pragma once

#include "export/service/n_dwr_service.h"
#include "platform/datawindow/DataStore.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/Window.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class n_dwr_band;

namespace tallyra::test
{

// A stand-in for the progress window: an ordinary window that records every
// progress report. While installed as the service's opener it runs the work at
// once, as the real window does with the event it posts when it opens.
class ProgressRecorder
{
public:
    ProgressRecorder();
    ~ProgressRecorder();
    ProgressRecorder(const ProgressRecorder &) = delete;
    ProgressRecorder &operator=(const ProgressRecorder &) = delete;

    // Every percentage reported, in order.
    QList<int> reports;
    // Cancel once this many reports have arrived (0: never).
    int cancelAfter = 0;

private:
    static void open(n_dwr_service &service, n_dwr_progress &progress);
    static ProgressRecorder *current_;
    n_dwr_service::ProgressWindowOpener previous_;
};

// of_create, of_process and, when that succeeded, of_close, as the entry drives
// them: of_process's answer, or of_create's when it refused, or of_close's when
// the save failed.
int exportThroughService(pb::PowerObject *requestor, const QString &file, n_dwr_service_parm *parm = nullptr);

// Exports through the service into a temporary folder, answering message boxes.
class ServiceTest : public ::testing::Test
{
protected:
    // A DataStore made from source text; fails the test when it does not parse.
    std::unique_ptr<pb::DataStore> store(const QString &syntax);
    // A path in the temporary folder.
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    int exportTo(pb::PowerObject *requestor, const QString &file, n_dwr_service_parm *parm = nullptr)
    {
        return exportThroughService(requestor, file, parm);
    }
    // The first sheet of a written workbook as the independent reader sees it.
    QJsonObject readSheet(const QString &file);
    // The texts of a sheet's cells by (row, column), "" for none.
    static QString text(const QJsonObject &sheet, int row, int col);

    QTemporaryDir dir;
    pb::ScopedMessageBoxAnswers boxes;
};

// The source text of a freeform DataWindow of `processing` style with the
// given bands and objects; columns id (long), name char(20), amount decimal(2).
QString syntaxWith(const QString &bandsAndObjects, int processing = 0, const QString &dwExtra = QString());

// A text object's source.
QString textObject(const QString &name, const QString &band, int x, int y, int width, int height,
                   const QString &text);

} // namespace tallyra::test
