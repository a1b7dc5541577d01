#pragma once

#include <QList>

#include <utility>

#include "platform/runtime/Dialogs.h"
#include "platform/runtime/TestSeams.h"

// Beside the file dialogs whose seam it holds; the tests and the benchmarks answer through it.
namespace pb
{

// While alive, every file dialog is recorded and answered from a queue
// (cancel, 0, when it is empty). Restores the previous handler when it goes.
class ScopedFileDialogAnswers
{
public:
    explicit ScopedFileDialogAnswers(QList<FileDialogAnswer> answers = {})
        : answers_(std::move(answers)), previous_(fileDialogHandler())
    {
        setFileDialogHandler([this](const FileDialogRequest &r) {
            shown_.append(r);
            return answers_.isEmpty() ? FileDialogAnswer{0, QString()} : answers_.takeFirst();
        });
    }
    ~ScopedFileDialogAnswers() { setFileDialogHandler(std::move(previous_)); }
    ScopedFileDialogAnswers(const ScopedFileDialogAnswers &) = delete;
    ScopedFileDialogAnswers &operator=(const ScopedFileDialogAnswers &) = delete;

    void push(const FileDialogAnswer &a) { answers_.append(a); }
    const QList<FileDialogRequest> &shown() const { return shown_; }
    int count() const { return int(shown_.size()); }

private:
    QList<FileDialogAnswer> answers_;
    QList<FileDialogRequest> shown_;
    FileDialogHandler previous_;
};

} // namespace pb
