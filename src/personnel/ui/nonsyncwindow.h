#pragma once

#include "base/interaction.h"
#include "core/session.h"
#include "personnel/nonsync.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace tabu::ui {

// "Несинхронизируемые группы": the groups at the top, the current group's members on
// the left, the doors of its mask on the right. Without right "N" everything is read-only.
class TFNSGroup : public QDialog {
    Q_OBJECT
public:
    TFNSGroup(core::Session &s, Interaction &ui, QWidget *parent = nullptr);

    QListWidget *groups() const { return groups_; }
    QListWidget *doors() const { return doors_; }
    QTableWidget *members() const { return members_; }
    QLineEdit *nameEdit() const { return name_; }
    QComboBox *memberChoice() const { return memberChoice_; }
    int currentGroup() const;
    QSet<int> tickedDoors() const;

    // Whether the current group has changes not stored yet (its name, or a door ticked).
    bool editing() const { return dirty_; }

public slots:
    void addGroup();
    void saveGroup();
    void deleteGroup();
    // Drops the changes of the current group: its name and ticks as stored.
    void cancelGroup();
    void applyMask();
    void addMember();
    void deleteMember();
    // The member navigator's edit: the chosen number takes the current member's place on
    // "post" (postMember); cancelMember drops it.
    void editMember();
    void postMember();
    void cancelMember();
    void importNumbers();
    void tickAll(bool on);

private:
    void reload(int select);
    void showGroup();
    void showMembers();
    // Stores the shown group when it has changes; false when that failed.
    bool keepPending();

    core::Session &s_;
    Interaction &ui_;
    personnel::NonSyncService svc_;
    QListWidget *groups_, *doors_;
    QTableWidget *members_;
    QLineEdit *name_;
    QComboBox *memberChoice_;
    int shown_ = 0;        // the group whose name and ticks are on the screen
    int editedMember_ = 0; // the member being replaced by the navigator's edit
    bool dirty_ = false;
    bool filling_ = false;
};

// "Загрузка списка табельных номеров из текстового файла в группу": a file and "Выполнить".
class TFLoadTxt : public QDialog {
    Q_OBJECT
public:
    TFLoadTxt(core::Session &s, Interaction &ui, int group, const QString &groupName, QWidget *parent = nullptr);
    QLineEdit *pathEdit() const { return path_; }

public slots:
    void run();

private:
    core::Session &s_;
    Interaction &ui_;
    int group_;
    QLineEdit *path_;
};

} // namespace tabu::ui
