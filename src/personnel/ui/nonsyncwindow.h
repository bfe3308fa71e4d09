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

public slots:
    void addGroup();
    void saveGroup();
    void deleteGroup();
    void applyMask();
    void addMember();
    void deleteMember();
    void importNumbers();
    void tickAll(bool on);

private:
    void reload(int select);
    void showGroup();
    void showMembers();

    core::Session &s_;
    Interaction &ui_;
    personnel::NonSyncService svc_;
    QListWidget *groups_, *doors_;
    QTableWidget *members_;
    QLineEdit *name_;
    QComboBox *memberChoice_;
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
