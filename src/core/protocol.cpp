/*
 * Keeps the catalogue of work-protocol event codes with their filter captions, and writes protocol
 * records into TABU_TKeeping. Protocol holds references to a database and a clock that the caller
 * owns, so both must outlive it. write inserts one row stamped with the clock's current time, with
 * each text bound through its column-length limit from protocol_len. writeOwn runs the same insert
 * inside a transaction that it opens and commits itself. The clean-up in protocollog.cpp calls
 * write inside the clean-up's own transaction.
 */
#include "core/protocol.h"

namespace tabu::core {

const std::vector<EventKind> &eventKinds()
{
    // The static local is built on the first call and then shared. Code 26 is absent, so a
    // position in the list is not a code, and callers must search by code.
    static const std::vector<EventKind> kinds = {
        {1, QStringLiteral("Изменение настроек для подразделения по умолчанию")},
        {2, QStringLiteral("Изменение настроек штатного расписания")},
        {3, QStringLiteral("Изменение входных контуров")},
        {4, QStringLiteral("Изменение параметров")},
        {5, QStringLiteral("Изменение настроек для табельщика")},
        {6, QStringLiteral("Обработка ошибки в табеле")},
        {7, QStringLiteral("Регистрация в системе")},
        {8, QStringLiteral("Завершение работы оператора")},
        {9, QStringLiteral("Синхронизация с \"ВОРТА\"")},
        {10, QStringLiteral("Изменение рабочего графика")},
        {11, QStringLiteral("Удаление рабочего графика")},
        {12, QStringLiteral("Ввод/изменение шаблона рабочего графика")},
        {13, QStringLiteral("Удаление шаблона рабочего графика")},
        {14, QStringLiteral("Расчет табеля")},
        {15, QStringLiteral("Ввод/изменение отсутствия по ув.причине")},
        {16, QStringLiteral("Удаление отсутствия по уважительной причине")},
        {17, QStringLiteral("Ввод/изменение увольнительной записки")},
        {18, QStringLiteral("Удаление увольнительной записки")},
        {19, QStringLiteral("Удаление табеля")},
        {20, QStringLiteral("Ввод/редактирование истории человека в бригаде")},
        {21, QStringLiteral("Удаление записи о пребывании человека в бригаде")},
        {22, QStringLiteral("Оформление сверхурочных")},
        {23, QStringLiteral("Удаление оформленных сверхурочных")},
        {24, QStringLiteral("Оформление работы по совместительству")},
        {25, QStringLiteral("Удаление работы по совместительству")},
        {27, QStringLiteral("Закрытие табеля")},
        {28, QStringLiteral("Открытие закрытого табеля")},
        {29, QStringLiteral("Очистка протокола")},
        {30, QStringLiteral("Очистка служебных таблиц")},
        {31, QStringLiteral("Создание/изменение мобильного терминала")},
        {32, QStringLiteral("Удаление мобильного терминала")},
        {33, QStringLiteral("Изменение списка рассылки для моб.терм.")},
    };
    return kinds;
}

void Protocol::write(int code, const QString &eventText, const QString &object, const Actor &actor,
                     const QString &comment)
{
    using namespace protocol_len;
    db::Query q(db_, QStringLiteral("insert into  TABU_TKeeping\n(DT, COD_Event, EVENT_, OBJ, Operator, NickName, COMM, COMP)\n"
                                    "values\n(:pdt, :pcev, :pev, :pobj, :poper, :pnick, :pcomm, :pcomp)"));
    // DT comes from the injected clock, not from the database server, so tests and the recorded
    // time follow Clock. Each text goes through bindText with its protocol_len limit. For example,
    // a 300-character comment is bound as its first 255 characters.
    q.bind(QStringLiteral(":pdt"), clock_.now())
        .bind(QStringLiteral(":pcev"), code)
        .bindText(QStringLiteral(":pev"), eventText, kEvent)
        .bindText(QStringLiteral(":pobj"), object, kObject)
        .bindText(QStringLiteral(":poper"), actor.fullName, kOperator)
        .bindText(QStringLiteral(":pnick"), actor.nick, kNick)
        .bindText(QStringLiteral(":pcomm"), comment, kComment)
        .bindText(QStringLiteral(":pcomp"), actor.host, kComputer)
        .exec();
}

void Protocol::writeOwn(int code, const QString &eventText, const QString &object, const Actor &actor,
                        const QString &comment)
{
    // commit is reached only when write returns normally. An exception from the insert leaves the
    // transaction uncommitted.
    db::Transaction t(db_);
    write(code, eventText, object, actor, comment);
    t.commit();
}

} // namespace tabu::core
