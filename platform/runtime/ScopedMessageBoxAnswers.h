#pragma once

#include <QList>

#include <utility>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/TestSeams.h"

// Beside the message box whose seam it holds; the tests and the benchmarks answer through it.
namespace pb
{

// While alive, every message box is recorded and answered from a queue of
// answers (1 when the queue is empty). Restores the previous handler when it
// goes.
class ScopedMessageBoxAnswers
{
public:
    explicit ScopedMessageBoxAnswers(QList<int> answers = {})
        : answers_(std::move(answers)), previous_(messageBoxHandler())
    {
        setMessageBoxHandler([this](const MessageBoxRequest &r) {
            shown_.append(r);
            return answers_.isEmpty() ? 1 : answers_.takeFirst();
        });
    }
    ~ScopedMessageBoxAnswers() { setMessageBoxHandler(std::move(previous_)); }
    ScopedMessageBoxAnswers(const ScopedMessageBoxAnswers &) = delete;
    ScopedMessageBoxAnswers &operator=(const ScopedMessageBoxAnswers &) = delete;

    // Answers still to give, in order.
    void push(int answer) { answers_.append(answer); }
    const QList<MessageBoxRequest> &shown() const { return shown_; }
    int count() const { return int(shown_.size()); }
    // The last box shown (an empty request when none was).
    MessageBoxRequest last() const { return shown_.isEmpty() ? MessageBoxRequest{} : shown_.last(); }
    void clear() { shown_.clear(); }

private:
    QList<int> answers_;
    QList<MessageBoxRequest> shown_;
    MessageBoxHandler previous_;
};

} // namespace pb
