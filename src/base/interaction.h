#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <utility>

namespace tabu {

// How a service talks to the person in front of it. Windows answer with message
// boxes, the command line with printed lines and --yes, tests with a script.
class Interaction {
public:
    enum class Level { Information, Warning, Error };

    virtual ~Interaction() = default;
    virtual void inform(const QString &text) { message(Level::Information, text); }
    virtual void warn(const QString &text) { message(Level::Warning, text); }
    virtual void error(const QString &text) { message(Level::Error, text); }
    virtual void message(Level level, const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const QString &question) = 0;
    // Pick one of the options; std::nullopt when cancelled.
    virtual std::optional<int> choose(const QString &question, const QStringList &options) = 0;
};

// Records every message and answers questions from a queue (default: No / cancel).
class ScriptedInteraction : public Interaction {
public:
    struct Entry {
        Level level;
        QString text;
    };

    void message(Level level, const QString &text) override { messages.push_back({level, text}); }
    bool confirm(const QString &question) override
    {
        questions.push_back(question);
        if (confirmAnswers.empty())
            return false;
        const bool a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    std::optional<int> choose(const QString &question, const QStringList &) override
    {
        questions.push_back(question);
        if (chooseAnswers.empty())
            return std::nullopt;
        const auto a = chooseAnswers.front();
        chooseAnswers.pop_front();
        return a;
    }

    QStringList texts() const
    {
        QStringList l;
        for (const auto &e : messages)
            l << e.text;
        return l;
    }

    std::deque<bool> confirmAnswers;
    std::deque<std::optional<int>> chooseAnswers;
    std::vector<Entry> messages;
    QStringList questions;
};

} // namespace tabu
