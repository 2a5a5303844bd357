#pragma once
// Runs a task to its end and keeps its value or its error for checks after the task: QTest's
// checks cannot run inside a coroutine.

#include "app/core/async.h"
#include "app/core/errors.h"
#include "channel/desktop_channel.h"

#include <QString>

#include <optional>
#include <type_traits>

namespace lumo::test {

enum class ErrorKind { None, Format, FileSystem, State, Channel, Other };

template <typename T> struct TaskResult {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    ErrorKind error = ErrorKind::None;
    QString message;
};

template <typename T> Task<TaskResult<T>> captured(Task<T> task) {
    TaskResult<T> result;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result.value = true;
        } else {
            result.value = co_await task;
        }
    } catch (const FileSystemError& e) {
        result.error = ErrorKind::FileSystem;
        result.message = e.message();
    } catch (const FormatError& e) {
        result.error = ErrorKind::Format;
        result.message = e.message();
    } catch (const StateError& e) {
        result.error = ErrorKind::State;
        result.message = e.message();
    } catch (const ChannelError& e) {
        result.error = ErrorKind::Channel;
        result.message = e.message();
    } catch (const std::exception& e) {
        result.error = ErrorKind::Other;
        result.message = QString::fromUtf8(e.what());
    }
    co_return result;
}

template <typename T> TaskResult<T> run(Task<T> task) {
    return lumo::waitFor(captured(std::move(task)));
}

// The message of the lumo::Error the task ends with; empty when it succeeds. Other exceptions
// give their what() text, prefixed so that they never equal a user-facing message.
template <typename T> QString errorOf(Task<T> task) {
    const TaskResult<T> result = run(std::move(task));
    return result.error == ErrorKind::Other ? QStringLiteral("other: ") + result.message
                                            : result.message;
}

} // namespace lumo::test
