/*
 * Fills the access-control database with an invented enterprise for demonstrations. generate opens
 * one transaction, takes the dialect's lock where there is one, refuses or clears existing data
 * and runs Generator. Generator first builds everything in memory: door readers and contours, the
 * department tree, professions, then employees with their job history, cards and absences. Only
 * then does it write directories, people and, last, pass events for each day from the first of the
 * previous month to yesterday. All randomness comes from Random seeded by Options::seed, with
 * separate streams per employee, so equal options give equal data, and plannedDay returns the
 * shift plans the events were drawn from.
 */
#include "demo/demo.h"

#include "access/doormask.h"
#include "base/errors.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace tabu::demo {

// ---------------------------------------------------------------- Random

namespace {

// Advances x by a fixed step and scrambles the new value; each call moves x on, so successive
// calls from one seed give different words.
quint64 splitmix(quint64 &x)
{
    quint64 z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Rotates left by k bits; the callers pass 7 and 45, keeping both shifts inside 1 to 63.
quint64 rotl(quint64 x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

// Fills the four state words from four successive splitmix outputs, each call advancing the local
// copy of seed.
Random::Random(quint64 seed)
{
    for (auto &s : s_)
        s = splitmix(seed);
}

// Returns a value scrambled from the second state word, then mixes all four words by xor, a shift
// and a rotation so the next call starts from a new state.
quint64 Random::next()
{
    const quint64 result = rotl(s_[1] * 5, 7) * 9;
    const quint64 t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

// Scales the top 32 bits of next() by n and keeps the high 32 bits of the product, giving 0 to n −
// 1: with n = 1000 and top bits equal to 2^31 the result is 500; n = 0 gives 0.
int Random::below(int n)
{
    // Lemire's multiply-shift: unbiased enough for data generation, and portable.
    return int((unsigned __int128)(next() >> 32) * quint64(n) >> 32);
}

// Inclusive of both ends: between(2, 45) adds 2 to below(44), giving 2 to 45.
int Random::between(int a, int b)
{
    return a + below(b - a + 1);
}

// Chance in thousandths: chance(400) holds on about 40 % of calls, chance(0) never.
bool Random::chance(int perMille)
{
    return below(1000) < perMille;
}

// ---------------------------------------------------------------- the enterprise

namespace {

enum class Kind { Division, Office, Engineering, Production, Logistics, Security };
using Pattern = WorkPattern;

// A department of the demo tree; its code is its position in depts_ plus one, which deptByCode
// relies on.
struct Dept {
    int code = 0;
    // Code of the parent department, 0 for the root.
    int parent = 0;
    // 1-based order among the parent's children, counted in childCount_.
    int pos = 0;
    QString name;
    QString full;
    QString cypher;
    Kind kind = Kind::Division;
    // Contour the staff is admitted through: admin for office and engineering departments,
    // perimeter for the rest.
    int kont = 0;
    // Only departments with staff receive employees; the root and the five divisions stay empty.
    bool hasStaff = false;
    int shopDoor = 0;   // reader of the shop's own entrance (not part of a contour)
    int storeDoor = 0;  // reader of the storeroom
};

// A profession; id is 1-based in kProfessions order.
struct Prof {
    int id;
    QString name;
    QString full;
    Kind kind;
};

// A door reader: n is its creation number, snsn the reader number that events and contours refer
// to.
struct Door {
    int n;
    int snsn;
    QString opis;
};

// One period of an employee in a department and profession; end stays empty while it lasts, and
// reason is 1 for a transfer, 3 for a dismissal, 0 otherwise.
struct Stint {
    int code;
    int dep;
    int prof;
    Moment start;
    std::optional<Moment> end;
    int reason = 0;
};

// A pass card with its validity; status 1 is in use, 2 blocked after a loss.
struct Card {
    int n;
    QString number;
    Moment start;
    std::optional<Moment> end;
    int status = 1;
};

struct Absence {
    Moment from, to;
};

// One generated person; history and cards are in date order, the last entries being the current
// ones.
struct Employee {
    int userId = 0;
    QString f, s, m;
    QString tabn;
    std::vector<Stint> history;
    std::vector<Card> cards;
    Pattern pattern = Pattern::Office;
    // Shifts the week parity of TwoShift and the four-day phase of DayNight, so colleagues on one
    // pattern do not all work the same days.
    int offset = 0;
    // Goes out through the gate for lunch on most days that have a planned break.
    bool lunchGoer = false;
    bool active = true;
    // Inclusive date ranges on which no events are written.
    std::vector<Absence> absences;
    // Surname, first name and patronymic; writeEvents cuts it to 100 characters for CLI_TEXT.
    QString fio() const { return f + u' ' + s + u' ' + m; }
};

// Surnames in male form only; feminine derives the female one.
const char16_t *const kMaleSurnames[] = {
    u"Иванов", u"Смирнов", u"Кузнецов", u"Попов", u"Васильев", u"Петров", u"Соколов", u"Михайлов", u"Новиков",
    u"Фёдоров", u"Морозов", u"Волков", u"Алексеев", u"Лебедев", u"Семёнов", u"Егоров", u"Павлов", u"Козлов",
    u"Степанов", u"Николаев", u"Орлов", u"Андреев", u"Макаров", u"Никитин", u"Захаров", u"Зайцев", u"Соловьёв",
    u"Борисов", u"Яковлев", u"Григорьев", u"Романов", u"Воробьёв", u"Сергеев", u"Кузьмин", u"Фролов",
    u"Александров", u"Дмитриев", u"Королёв", u"Гусев", u"Киселёв", u"Ильин", u"Максимов", u"Поляков",
    u"Сорокин", u"Виноградов", u"Ковалёв", u"Белов", u"Медведев", u"Антонов", u"Тарасов", u"Жуков",
    u"Баранов", u"Филиппов", u"Комаров", u"Давыдов", u"Беляев", u"Герасимов", u"Богданов", u"Осипов",
    u"Сидоров", u"Матвеев", u"Титов", u"Марков", u"Миронов", u"Крылов", u"Куликов", u"Карпов", u"Власов",
    u"Мельников", u"Денисов", u"Гаврилов", u"Тихонов", u"Казаков", u"Афанасьев", u"Данилов", u"Савельев",
    u"Тимофеев", u"Фомин", u"Чернов", u"Абрамов", u"Мартынов", u"Ефимов", u"Федотов", u"Щербаков",
    u"Назаров", u"Калинин", u"Исаев", u"Чернышёв", u"Быков", u"Маслов", u"Родионов", u"Коновалов",
    u"Лазарев", u"Воронин", u"Климов", u"Филатов", u"Пономарёв", u"Голубев", u"Кудрявцев", u"Прохоров",
    u"Наумов", u"Потапов", u"Журавлёв", u"Овчинников", u"Трофимов", u"Леонов", u"Соболев", u"Ермаков",
    u"Колесников", u"Гончаров", u"Емельянов", u"Никифоров", u"Грачёв", u"Котов", u"Гришин", u"Ефремов",
    u"Архипов", u"Громов", u"Кириллов", u"Малышев", u"Панов", u"Моисеев", u"Румянцев", u"Акимов",
    u"Кондратьев", u"Бирюков", u"Горбунов", u"Анисимов", u"Ерёмин", u"Тихомиров", u"Галкин", u"Лукьянов",
    u"Михеев", u"Скворцов", u"Юдин", u"Белоусов", u"Нестеров", u"Симонов", u"Прокофьев", u"Харитонов",
    u"Князев", u"Цветков", u"Левин", u"Митрофанов", u"Воронов", u"Аксёнов", u"Софронов", u"Мальцев",
    u"Логинов", u"Горшков", u"Савин", u"Краснов", u"Майоров", u"Демидов", u"Елисеев", u"Рыбаков",
    u"Сафонов", u"Плотников", u"Демин", u"Хохлов", u"Жданов", u"Ершов", u"Шубин", u"Литвинов",
    u"Шевченко", u"Бондаренко", u"Коваленко", u"Ткаченко", u"Кравченко", u"Олейник", u"Мороз", u"Лысенко",
    u"Руденко", u"Савченко", u"Петренко", u"Мельник", u"Бойко", u"Павленко", u"Левченко", u"Гордиенко",
    u"Высоцкий", u"Ковальский", u"Соколовский", u"Заславский", u"Жуковский", u"Покровский", u"Троицкий",
};

const char16_t *const kMaleNames[] = {
    u"Александр", u"Алексей", u"Андрей", u"Антон", u"Артём", u"Борис", u"Вадим", u"Валерий", u"Василий",
    u"Виктор", u"Виталий", u"Владимир", u"Владислав", u"Геннадий", u"Георгий", u"Глеб", u"Григорий", u"Денис",
    u"Дмитрий", u"Евгений", u"Егор", u"Иван", u"Игорь", u"Илья", u"Кирилл", u"Константин", u"Леонид",
    u"Максим", u"Михаил", u"Никита", u"Николай", u"Олег", u"Павел", u"Пётр", u"Роман", u"Руслан", u"Святослав",
    u"Семён", u"Сергей", u"Станислав", u"Степан", u"Тимофей", u"Фёдор", u"Юрий", u"Ярослав", u"Тарас",
    u"Богдан", u"Остап",
};

const char16_t *const kFemaleNames[] = {
    u"Александра", u"Алина", u"Алла", u"Анастасия", u"Анна", u"Валентина", u"Валерия", u"Вера", u"Виктория",
    u"Галина", u"Дарья", u"Евгения", u"Екатерина", u"Елена", u"Елизавета", u"Жанна", u"Зоя", u"Инна",
    u"Ирина", u"Карина", u"Кристина", u"Ксения", u"Лариса", u"Лидия", u"Любовь", u"Людмила", u"Маргарита",
    u"Марина", u"Мария", u"Надежда", u"Наталья", u"Нина", u"Оксана", u"Ольга", u"Полина", u"Раиса",
    u"Светлана", u"Софья", u"Тамара", u"Татьяна", u"Ульяна", u"Юлия", u"Яна", u"Мар'яна", u"Олеся",
};

// Patronymics: male and female forms from one father's name.
const char16_t *const kPatronymics[][2] = {
    {u"Александрович", u"Александровна"}, {u"Алексеевич", u"Алексеевна"}, {u"Андреевич", u"Андреевна"},
    {u"Борисович", u"Борисовна"}, {u"Васильевич", u"Васильевна"}, {u"Викторович", u"Викторовна"},
    {u"Владимирович", u"Владимировна"}, {u"Геннадьевич", u"Геннадьевна"}, {u"Дмитриевич", u"Дмитриевна"},
    {u"Евгеньевич", u"Евгеньевна"}, {u"Иванович", u"Ивановна"}, {u"Игоревич", u"Игоревна"},
    {u"Константинович", u"Константиновна"}, {u"Михайлович", u"Михайловна"}, {u"Николаевич", u"Николаевна"},
    {u"Олегович", u"Олеговна"}, {u"Павлович", u"Павловна"}, {u"Петрович", u"Петровна"},
    {u"Сергеевич", u"Сергеевна"}, {u"Юрьевич", u"Юрьевна"}, {u"Анатольевич", u"Анатольевна"},
    {u"Валерьевич", u"Валерьевна"}, {u"Григорьевич", u"Григорьевна"}, {u"Фёдорович", u"Фёдоровна"},
};

// Makes the female form of a male surname by its ending: Жуковский becomes Жуковская, Иванов
// becomes Иванова, Ильин becomes Ильина.
QString feminine(const QString &surname)
{
    if (surname.endsWith(u"ский"))
        return surname.left(surname.size() - 2) + QStringLiteral("ая");
    if (surname.endsWith(u"цкий"))
        return surname.left(surname.size() - 2) + QStringLiteral("ая");
    if (surname.endsWith(u"ов") || surname.endsWith(u"ев") || surname.endsWith(u"ёв") || surname.endsWith(u"ин") ||
        surname.endsWith(u"ын"))
        return surname + u'а';
    return surname; // -енко, -ук and the like do not change
}

struct ProfDef {
    const char16_t *name;
    const char16_t *full;
    Kind kind;
};

// Ids follow this order from 1, as buildProfessions numbers them; the kind ties each profession to
// the departments professionFor draws for.
const ProfDef kProfessions[] = {
    {u"Директор", u"Генеральный директор", Kind::Office},
    {u"Главный бухгалтер", u"Главный бухгалтер", Kind::Office},
    {u"Бухгалтер", u"Бухгалтер", Kind::Office},
    {u"Экономист", u"Экономист по планированию", Kind::Office},
    {u"Специалист по кадрам", u"Специалист по кадрам", Kind::Office},
    {u"Юрисконсульт", u"Юрисконсульт", Kind::Office},
    {u"Секретарь", u"Секретарь руководителя", Kind::Office},
    {u"Менеджер по снабжению", u"Менеджер по материально-техническому снабжению", Kind::Office},
    {u"Инженер-технолог", u"Инженер-технолог", Kind::Engineering},
    {u"Инженер-конструктор", u"Инженер-конструктор", Kind::Engineering},
    {u"Инженер-энергетик", u"Инженер-энергетик", Kind::Engineering},
    {u"Программист", u"Инженер-программист", Kind::Engineering},
    {u"Инженер по ОТ", u"Инженер по охране труда", Kind::Engineering},
    {u"Электромонтёр", u"Электромонтёр по ремонту и обслуживанию электрооборудования", Kind::Engineering},
    {u"Начальник цеха", u"Начальник цеха", Kind::Production},
    {u"Мастер участка", u"Мастер участка", Kind::Production},
    {u"Токарь", u"Токарь", Kind::Production},
    {u"Фрезеровщик", u"Фрезеровщик", Kind::Production},
    {u"Слесарь-ремонтник", u"Слесарь-ремонтник", Kind::Production},
    {u"Слесарь МСР", u"Слесарь механосборочных работ", Kind::Production},
    {u"Оператор ЧПУ", u"Оператор станков с программным управлением", Kind::Production},
    {u"Сварщик", u"Электрогазосварщик", Kind::Production},
    {u"Маляр", u"Маляр", Kind::Production},
    {u"Контролёр ОТК", u"Контролёр станочных и слесарных работ", Kind::Production},
    {u"Шлифовщик", u"Шлифовщик", Kind::Production},
    {u"Кладовщик", u"Кладовщик", Kind::Logistics},
    {u"Водитель погрузчика", u"Водитель погрузчика", Kind::Logistics},
    {u"Водитель", u"Водитель автомобиля", Kind::Logistics},
    {u"Грузчик", u"Грузчик", Kind::Logistics},
    {u"Охранник", u"Охранник", Kind::Security},
    {u"Начальник караула", u"Начальник караула", Kind::Security},
    {u"Оператор бюро пропусков", u"Оператор бюро пропусков", Kind::Security},
};

// Each entry becomes one staffed department under its division.
const char16_t *const kOffices[] = {
    u"Дирекция", u"Бухгалтерия", u"Отдел кадров", u"Планово-экономический отдел", u"Отдел снабжения",
    u"Юридический отдел", u"Отдел сбыта", u"Канцелярия",
};
const char16_t *const kEngineering[] = {
    u"Технологический отдел", u"Конструкторское бюро", u"Отдел главного энергетика", u"Отдел главного механика",
    u"Отдел информационных технологий", u"Служба охраны труда",
};
// Shop names repeat in a cycle when there are more than seven shops; the number suffix keeps them
// apart.
const char16_t *const kShops[] = {
    u"Механический цех", u"Сборочный цех", u"Цех металлоконструкций", u"Инструментальный цех",
    u"Окрасочный цех", u"Литейный цех", u"Ремонтно-механический цех",
};
const char16_t *const kLogistics[] = {u"Центральный склад", u"Склад готовой продукции", u"Транспортный участок"};
const char16_t *const kSecurityUnits[] = {u"Караул", u"Бюро пропусков"};

// Zero-pads to width w without cutting longer numbers: cyrPad(1005, 6) is "001005", cyrPad(12, 1)
// stays "12".
QString cyrPad(int v, int w)
{
    return QString::number(v).rightJustified(w, u'0');
}

// Russian public holidays of a year (fixed dates).
bool isHoliday(Moment day)
{
    const int m = day.month(), d = day.day();
    // 1 to 8 January all count as holidays.
    if (m == 1 && d <= 8)
        return true;
    return (m == 2 && d == 23) || (m == 3 && d == 8) || (m == 5 && (d == 1 || d == 9)) || (m == 6 && d == 12) ||
           (m == 11 && d == 4);
}

bool isWorkingWeekday(Moment day)
{
    // Days 1 to 5 of the week that are not holidays; weekends and holidays give no plan to Office,
    // Day and TwoShift.
    return day.dayOfWeek() <= 5 && !isHoliday(day);
}

using Plan = PlannedDay;

// Returns the planned times of one day as durations from its midnight, or nothing on a day off;
// writeEvents adds them to the day to place its passes.
std::optional<Plan> planFor(const Employee &e, Moment day)
{
    switch (e.pattern) {
    case Pattern::Office:
        if (!isWorkingWeekday(day))
            return std::nullopt;
        // Day's four times are each an hour earlier than Office's.
        return Plan{Duration::hours(8), Duration::hours(17), Duration::hours(12), Duration::hours(13)};
    case Pattern::Day:
        if (!isWorkingWeekday(day))
            return std::nullopt;
        return Plan{Duration::hours(7), Duration::hours(16), Duration::hours(11), Duration::hours(12)};
    case Pattern::TwoShift: {
        if (!isWorkingWeekday(day))
            return std::nullopt;
        const bool evening = ((day.dayNumber() - 2) / 7 + e.offset) % 2 == 1; // weeks start on Monday
        // Evening weeks run past midnight, 24:30 being 00:30 of the next day; the offset flips
        // which weeks are evening, so offsets 0 and 2 share a rota.
        if (evening)
            return Plan{Duration::hours(16), Duration::hm(24, 30), Duration::hours(20), Duration::hm(20, 30)};
        return Plan{Duration::hours(7), Duration::hours(16), Duration::hours(11), Duration::hours(12)};
    }
    case Pattern::DayNight: {
        // A four-day cycle: phase 0 works by day, phase 1 by night up to 08:00 next morning (32
        // hours from midnight), phases 2 and 3 are off. No lunch is planned, so writeEvents sends
        // nobody out for lunch.
        const int phase = int((day.dayNumber() + e.offset) % 4);
        if (phase == 0)
            return Plan{Duration::hours(8), Duration::hours(20), Duration(), Duration()};
        if (phase == 1)
            return Plan{Duration::hours(20), Duration::hours(32), Duration(), Duration()};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

class Generator {
public:
    // Keeps references to db and options, so both must outlive the generator.
    Generator(db::Database &db, const Options &o, const std::function<void(const QString &)> &progress)
        : db_(db), o_(o), rnd_(o.seed), progress_(progress)
    {
        // The event window runs from the first of the previous month to yesterday: today 15 March
        // gives 1 February to 14 March.
        today_ = o.today.startOfDay();
        firstDay_ = today_.addMonths(-1).startOfMonth();
        lastDay_ = today_.addDays(-1);
    }

    Result run()
    {
        // The order matters: buildStructure needs the contour codes set by buildDoors and adds
        // shop doors itself, and writeDirectories derives STATE rows from the employees'
        // histories.
        buildDoors();
        buildStructure();
        buildProfessions();
        buildEmployees();
        say(QStringLiteral("Запись справочников"));
        writeDirectories();
        say(QStringLiteral("Запись сотрудников и пропусков"));
        writePeople();
        say(QStringLiteral("Запись событий проходов"));
        writeEvents();
        Result r;
        for (const Employee &e : people_)
            r.patterns[e.userId] = {e.pattern, e.offset};
        r.rows = rows_;
        r.firstEventDay = firstDay_;
        r.lastEventDay = lastDay_;
        return r;
    }

private:
    void say(const QString &s)
    {
        if (progress_)
            progress_(s);
    }

    // ---- doors and contours
    int addDoor(int snsn, const QString &opis)
    {
        // n numbers doors 1, 2, 3 … in creation order; the caller gets the reader number snsn,
        // which events and contours use.
        const int n = int(doors_.size()) + 1;
        doors_.push_back({n, snsn, opis});
        return snsn;
    }

    void buildDoors()
    {
        // Reader numbers by group: 101–104 and 201–203 the gates, 301–302 the admin building, 601
        // the guard post; shops later add 401 and storerooms 501 upward.
        for (int i = 1; i <= 4; ++i)
            gate1_.append(addDoor(100 + i, QStringLiteral("Проходная №1, турникет %1").arg(i)));
        for (int i = 1; i <= 3; ++i)
            gate2_.append(addDoor(200 + i, QStringLiteral("Проходная №2 (производственная), турникет %1").arg(i)));
        adminDoors_.append(addDoor(301, QStringLiteral("Административный корпус, главный вход")));
        adminDoors_.append(addDoor(302, QStringLiteral("Административный корпус, служебный вход")));
        guardPost_ = addDoor(601, QStringLiteral("Пост охраны, КПП автотранспорта"));
        // Contour codes are fixed at 1, 2 and 3 here; addDept reads them, so buildDoors must run
        // before buildStructure.
        kontPerimeter_ = 1;
        kontAdmin_ = 2;
        kontGuard_ = 3;
        kontur_ = {{kontPerimeter_, QStringLiteral("Периметр предприятия")},
                   {kontAdmin_, QStringLiteral("Административный корпус")},
                   {kontGuard_, QStringLiteral("Посты охраны")}};
        for (int r : gate1_ + gate2_)
            dInKont_.push_back({kontPerimeter_, r});
        for (int r : adminDoors_)
            dInKont_.push_back({kontAdmin_, r});
        // Gate 1 readers also belong to the guard contour, beside the guard post.
        for (int r : gate1_)
            dInKont_.push_back({kontGuard_, r});
        dInKont_.push_back({kontGuard_, guardPost_});
    }

    // ---- departments
    Dept &addDept(int parent, const QString &name, const QString &full, Kind kind)
    {
        Dept d;
        d.code = int(depts_.size()) + 1;
        d.parent = parent;
        // childCount_ starts at 0 for a new parent, so its first child gets position 1.
        d.pos = ++childCount_[parent];
        d.name = name.left(64);
        d.full = full.left(255);
        d.cypher = cyrPad(d.code, 3);
        d.kind = kind;
        d.kont = kind == Kind::Office || kind == Kind::Engineering ? kontAdmin_ : kontPerimeter_;
        depts_.push_back(d);
        // The reference holds only until the next addDept, which may reallocate depts_; callers
        // copy what they need at once.
        return depts_.back();
    }

    void buildStructure()
    {
        // At least 20 for sizing the structure, even for a smaller roster.
        const int n = std::max(20, o_.employees);
        const Dept &root = addDept(0, QStringLiteral("АО «Заречный механический завод»"),
                                   QStringLiteral("Акционерное общество «Заречный механический завод»"), Kind::Division);
        // The code is copied before the next addDept for that reason.
        const int rootCode = root.code;
        const int admin = addDept(rootCode, QStringLiteral("Заводоуправление"), QStringLiteral("Заводоуправление"),
                                  Kind::Division).code;
        const int engineer = addDept(rootCode, QStringLiteral("Служба главного инженера"),
                                     QStringLiteral("Служба главного инженера"), Kind::Division).code;
        const int production = addDept(rootCode, QStringLiteral("Производство"),
                                       QStringLiteral("Производственная дирекция"), Kind::Division).code;
        const int logistics = addDept(rootCode, QStringLiteral("Служба логистики"), QStringLiteral("Служба логистики"),
                                      Kind::Division).code;
        const int security = addDept(rootCode, QStringLiteral("Служба безопасности"),
                                     QStringLiteral("Служба экономической безопасности и охраны"), Kind::Division).code;
        for (const char16_t *o : kOffices)
            addDept(admin, QString::fromUtf16(o), QStringLiteral("Заводоуправление. ") + QString::fromUtf16(o), Kind::Office)
                .hasStaff = true;
        for (const char16_t *o : kEngineering)
            addDept(engineer, QString::fromUtf16(o), QString::fromUtf16(o), Kind::Engineering).hasStaff = true;
        for (const char16_t *o : kLogistics) {
            Dept &d = addDept(logistics, QString::fromUtf16(o), QString::fromUtf16(o), Kind::Logistics);
            d.hasStaff = true;
        }
        for (const char16_t *o : kSecurityUnits) {
            Dept &d = addDept(security, QString::fromUtf16(o), QString::fromUtf16(o), Kind::Security);
            d.hasStaff = true;
        }
        // Shops with their sections: about 60 % of the staff works in production.
        const int shopCount = std::max(2, int(n * 0.6 / 110));
        int nextShopDoor = 401, nextStore = 501;
        for (int i = 0; i < shopCount; ++i) {
            const QString kind = QString::fromUtf16(kShops[i % std::size(kShops)]);
            const QString name = kind + QStringLiteral(" №%1").arg(i + 1);
            Dept &shop = addDept(production, name, QStringLiteral("Производство. ") + name, Kind::Production);
            shop.hasStaff = true; // the shop's own management
            shop.shopDoor = addDoor(nextShopDoor++, name + QStringLiteral(", вход"));
            shop.storeDoor = addDoor(nextStore++, name + QStringLiteral(", кладовая"));
            const int shopCode = shop.code;
            // Copied because adding sections can invalidate the shop reference.
            const int shopDoor = shop.shopDoor, storeDoor = shop.storeDoor;
            // Sections per shop cycle 2, 3, 4, 2 …; they share the shop's entrance and storeroom
            // readers.
            const int sections = 2 + i % 3;
            for (int k = 1; k <= sections; ++k) {
                Dept &sec = addDept(shopCode, QStringLiteral("Участок №%1").arg(k),
                                    name + QStringLiteral(". Участок №%1").arg(k), Kind::Production);
                sec.hasStaff = true;
                sec.shopDoor = shopDoor;
                sec.storeDoor = storeDoor;
            }
        }
    }

    void buildProfessions()
    {
        int id = 0;
        // Ids start at 1 in table order, so profs_[id - 1] finds a profession.
        for (const ProfDef &p : kProfessions)
            profs_.push_back({++id, QString::fromUtf16(p.name), QString::fromUtf16(p.full), p.kind});
    }

    // Draws uniformly among the professions of the kind, leaving out the director and the shop
    // head, so no employee is ever drawn into those two.
    int professionFor(Kind k, Random &r)
    {
        std::vector<int> ids;
        for (const Prof &p : profs_)
            if (p.kind == k && p.name != u"Директор" && p.name != u"Начальник цеха")
                ids.push_back(p.id);
        return ids[size_t(r.below(int(ids.size())))];
    }

    // ---- people
    void buildEmployees()
    {
        // staffed and weights run in parallel: weights[i] is the draw weight of department
        // staffed[i].
        std::vector<int> staffed;
        std::vector<int> weights;
        for (const Dept &d : depts_) {
            if (!d.hasStaff)
                continue;
            staffed.push_back(d.code);
            int w = 10;
            switch (d.kind) {
            // Sections (a shop door and a production parent) weigh 35; the shop itself, whose
            // parent is the production division, weighs 4 for its management.
            case Kind::Production: w = d.shopDoor && d.parent != 0 && deptByCode(d.parent).kind == Kind::Production ? 35 : 4; break;
            case Kind::Office: w = 9; break;
            case Kind::Engineering: w = 10; break;
            case Kind::Logistics: w = 14; break;
            case Kind::Security: w = 10; break;
            default: break;
            }
            weights.push_back(w);
        }
        const int total = std::accumulate(weights.begin(), weights.end(), 0);
        int historyCode = 0, cardN = 0;
        const Moment windowStart = firstDay_;
        // Days in the window counting both ends: 1 February to 14 March gives 42 in a non-leap
        // year.
        const int windowDays = int(lastDay_.dayNumber() - firstDay_.dayNumber()) + 1;
        for (int i = 1; i <= o_.employees; ++i) {
            // Each employee has a stream of their own, so one person's draws do not shift the next
            // person's.
            Random r(o_.seed * 1000003ull + quint64(i));
            Employee e;
            e.userId = i;
            // About 40 % women; the surname is drawn from the male list and made feminine.
            const bool female = r.chance(400);
            const QString surname = QString::fromUtf16(r.pick(kMaleSurnames));
            e.f = female ? feminine(surname) : surname;
            e.s = QString::fromUtf16(female ? r.pick(kFemaleNames) : r.pick(kMaleNames));
            // Patronymic column 0 is the male form, 1 the female.
            e.m = QString::fromUtf16(r.pick(kPatronymics)[female ? 1 : 0]);
            e.tabn = cyrPad(1000 + i, 6);

            // Department by weight.
            int x = r.below(total), idx = 0;
            // Subtracts weights until x falls inside one: weights 9, 9, 35 with x = 20 leave 11,
            // then 2, and pick the third department.
            while (x >= weights[size_t(idx)])
                x -= weights[size_t(idx++)];
            const Dept &dep = deptByCode(staffed[size_t(idx)]);
            const int prof = professionFor(dep.kind == Kind::Division ? Kind::Office : dep.kind, r);
            switch (dep.kind) {
            case Kind::Office:
            case Kind::Engineering:
                e.pattern = Pattern::Office;
                e.lunchGoer = r.chance(250);
                break;
            case Kind::Production:
                // Production staff: 45 % TwoShift, then 25 % of the rest DayNight (13.75 %
                // overall), the remaining 41.25 % Day.
                e.pattern = r.chance(450) ? Pattern::TwoShift : (r.chance(250) ? Pattern::DayNight : Pattern::Day);
                e.lunchGoer = r.chance(60);
                break;
            case Kind::Logistics:
                e.pattern = r.chance(300) ? Pattern::DayNight : Pattern::Day;
                break;
            case Kind::Security:
                e.pattern = Pattern::DayNight;
                break;
            default:
                e.pattern = Pattern::Office;
            }
            // Every employee gets an offset of 0 to 3; only TwoShift and DayNight read it.
            e.offset = r.below(4);

            // Hired years ago, or a new hire inside the window.
            const bool newHire = r.chance(25);
            // A new hire (2.5 %) starts inside the window, at least two days before its end;
            // others were hired 1 to 15 years before today's year, on day 1 to 28 so that every
            // month has the date.
            const Moment hire = newHire ? windowStart.addDays(r.below(std::max(1, windowDays - 2)))
                                        : Moment::date(today_.year() - 1 - r.below(15), 1 + r.below(12), 1 + r.below(28));
            Stint first{++historyCode, dep.code, prof, hire, std::nullopt, 0};
            e.history.push_back(first);
            // A transfer inside the window.
            if (!newHire && r.chance(30) && windowDays > 10) {
                // The transfer day lies 5 to windowDays − 4 days after the window start; the old
                // stint ends the day before.
                const Moment t = windowStart.addDays(5 + r.below(windowDays - 8));
                e.history.back().end = t.addDays(-1);
                e.history.back().reason = 1;
                // The new department is drawn uniformly, not by weight, and may be the same one.
                const Dept &to = deptByCode(staffed[size_t(r.below(int(staffed.size())))]);
                e.history.push_back({++historyCode, to.code, professionFor(to.kind, r), t, std::nullopt, 0});
            }
            // Dismissals: some inside the window, some long ago.
            if (r.chance(20) && windowDays > 6) {
                const Moment d = windowStart.addDays(3 + r.below(windowDays - 4));
                // A dismissal is kept only after the last stint's start, so it never ends a stint
                // before it began.
                if (d > e.history.back().start) {
                    e.history.back().end = d;
                    e.history.back().reason = 3;
                    e.active = false;
                }
            } else if (!newHire && r.chance(40)) {
                // Dismissed 30 to 329 days before the window; resize(1) drops any transfer drawn
                // above, since it would fall after the dismissal.
                const Moment d = windowStart.addDays(-30 - r.below(300));
                if (d > e.history.front().start) {
                    e.history.resize(1);
                    e.history.back().end = d;
                    e.history.back().reason = 3;
                    e.active = false;
                }
            }

            // Cards: one from the hire; some lost and replaced inside the window.
            Card c{++cardN, cardNumber(r), hire, std::nullopt, 1};
            // A lost card (2 %) is blocked up to 23:59 of the day before the loss, and a new card
            // starts on the loss day.
            if (r.chance(20) && windowDays > 8) {
                const Moment lost = windowStart.addDays(2 + r.below(windowDays - 4));
                if (lost > hire) {
                    c.end = lost.addDays(-1) + Duration::hm(23, 59);
                    c.status = 2; // blocked
                    e.cards.push_back(c);
                    c = Card{++cardN, cardNumber(r), lost, std::nullopt, 1};
                }
            }
            // A dismissed employee's current card ends with the last stint.
            if (!e.active)
                c.end = e.history.back().end;
            e.cards.push_back(c);

            // Sick leave and holidays, as streaks of days without events.
            if (r.chance(60)) {
                // The short streak covers 3 to 8 days, the one below 14 days, both counted
                // inclusively; either may reach past the window.
                const Moment from = windowStart.addDays(r.below(windowDays));
                e.absences.push_back({from, from.addDays(2 + r.below(6))});
            }
            if (r.chance(80)) {
                const Moment from = windowStart.addDays(r.below(windowDays));
                e.absences.push_back({from, from.addDays(13)});
            }
            people_.push_back(std::move(e));
        }
    }

    QString cardNumber(Random &r)
    {
        // Low 32 bits as eight upper-case hex digits with leading zeros kept: 0xAB12CD gives
        // "00AB12CD".
        return QStringLiteral("%1").arg(quint32(r.next() & 0xFFFFFFFFu), 8, 16, QLatin1Char('0')).toUpper();
    }

    // Relies on codes being 1-based positions in depts_.
    const Dept &deptByCode(int code) const { return depts_[size_t(code - 1)]; }

    // ---- writing
    void count(const QString &table, long long n) { rows_[table] += n; }

    void writeDirectories()
    {
        db::BulkInsert doors(db_, QStringLiteral("DOORSTAB"), {QStringLiteral("N"), QStringLiteral("SNSN"), QStringLiteral("OPIS")});
        for (const Door &d : doors_)
            doors.add(d.n).add(d.snsn).add(d.opis).endRow();
        doors.flush();
        // rows_ sums the rows per table for the returned Result.
        count(QStringLiteral("DOORSTAB"), doors.rowsWritten());

        db::BulkInsert kont(db_, QStringLiteral("TABU_KONTUR"), {QStringLiteral("CODE"), QStringLiteral("NAIM")});
        for (const auto &[code, name] : kontur_)
            kont.add(code).add(name).endRow();
        kont.flush();
        count(QStringLiteral("TABU_KONTUR"), kont.rowsWritten());
        db::BulkInsert din(db_, QStringLiteral("TABU_D_IN_KONT"), {QStringLiteral("COD_KONT"), QStringLiteral("SNS_N")});
        for (const auto &[k, s] : dInKont_)
            din.add(k).add(s).endRow();
        din.flush();
        count(QStringLiteral("TABU_D_IN_KONT"), din.rowsWritten());

        // Fixed directory rows; CLITYPES kinds 1 and 4 are the ones writePeople gives to active
        // and dismissed employees.
        db_.exec(QStringLiteral("insert into OPERFACTORS (FULLDEP) values ('0')"));
        db_.exec(QStringLiteral("insert into PLANTS (PLANT_ID, NAME) values (1, 'Основная площадка')"));
        db_.exec(QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS, INDICATION) values "
                                "(1, 'Постоянный пропуск', '1'), (2, 'Временный пропуск', '1'), "
                                "(3, 'Гостевой пропуск', '1'), (4, 'Уволенный', '0')"));
        count(QStringLiteral("OPERFACTORS"), 1);
        count(QStringLiteral("PLANTS"), 1);
        count(QStringLiteral("CLITYPES"), 4);

        const int n0 = doors_.front().n;
        // Collects the creation numbers, not the reader numbers, of a contour's doors, relative to
        // the first door, for encodeDoorMask.
        auto maskOf = [&](int kont) {
            QList<int> ns;
            for (const auto &[k, s] : dInKont_)
                if (k == kont)
                    for (const Door &d : doors_)
                        if (d.snsn == s)
                            ns.append(d.n);
            return access::encodeDoorMask(ns, n0);
        };
        const QByteArray perimeterMask = maskOf(kontPerimeter_);
        const QByteArray adminMask = maskOf(kontAdmin_);
        const QByteArray guardMask = maskOf(kontGuard_);
        // All departments and professions share this start date and have no end.
        const Moment founded = Moment::date(1998, 3, 1);

        db::BulkInsert deps(db_, QStringLiteral("DEPARTMENT"),
                            {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("FULL_NAME"), QStringLiteral("CYPHER"),
                             QStringLiteral("DATE_START"), QStringLiteral("DATE_END"), QStringLiteral("DOORS"),
                             QStringLiteral("R_IN"), QStringLiteral("P_IN"), QStringLiteral("R_OUT"), QStringLiteral("P_OUT"),
                             QStringLiteral("MAX_AB"), QStringLiteral("COD_KONT"), QStringLiteral("PLANT_ID")});
        db::BulkInsert st(db_, QStringLiteral("STRUCTURE"), {QStringLiteral("CHILD_ID"), QStringLiteral("PARENT_ID"), QStringLiteral("POS")});
        for (const Dept &d : depts_) {
            // Admin departments get the admin mask, others the perimeter one; security units are
            // then switched to the guard mask.
            QByteArray mask = d.kont == kontAdmin_ ? adminMask : perimeterMask;
            if (d.kind == Kind::Security)
                mask = guardMask;
            deps.add(d.code).add(d.name).add(d.full).add(d.cypher).add(founded).add(std::optional<Moment>());
            deps.add(mask).add(0).add(5).add(5).add(0).add(30).add(d.kont).add(1).endRow();
            st.add(d.code).add(d.parent).add(d.pos).endRow();
        }
        deps.flush();
        st.flush();
        count(QStringLiteral("DEPARTMENT"), deps.rowsWritten());
        count(QStringLiteral("STRUCTURE"), st.rowsWritten());

        db::BulkInsert prof(db_, QStringLiteral("PROFESSION"),
                            {QStringLiteral("PROFESSION_ID"), QStringLiteral("NAME"), QStringLiteral("FULL_NAME"),
                             QStringLiteral("CYPHER"), QStringLiteral("DATE_START"), QStringLiteral("DATE_END")});
        for (const Prof &p : profs_)
            prof.add(p.id).add(p.name).add(p.full.left(100)).add(cyrPad(p.id, 4)).add(founded).add(std::optional<Moment>()).endRow();
        prof.flush();
        count(QStringLiteral("PROFESSION"), prof.rowsWritten());

        // Staff-position defaults for every position that is occupied. Guards have a
        // contour of their own; some positions have their own tolerances.
        QSet<QPair<int, int>> positions;
        // Only occupied department and profession pairs get a STATE row; the set removes repeats,
        // and sorting fixes the row order from run to run.
        for (const Employee &e : people_)
            for (const Stint &s : e.history)
                positions.insert({s.dep, s.prof});
        QList<QPair<int, int>> sorted(positions.begin(), positions.end());
        std::sort(sorted.begin(), sorted.end());
        db::BulkInsert state(db_, QStringLiteral("STATE"),
                             {QStringLiteral("COD_DEP"), QStringLiteral("PROFESSION_ID"), QStringLiteral("LEVEL_KD"),
                              QStringLiteral("DOORS"), QStringLiteral("R_IN"), QStringLiteral("P_IN"), QStringLiteral("R_OUT"),
                              QStringLiteral("P_OUT"), QStringLiteral("MAX_AB"), QStringLiteral("COD_KONT")});
        for (const auto &[dep, pr] : sorted) {
            const Dept &d = deptByCode(dep);
            // Guard positions get level 3, the guard mask and the guard contour.
            const bool guard = profs_[size_t(pr - 1)].kind == Kind::Security;
            // About one pair in ten gets its own tolerances: department 3 with profession 9 gives
            // 30, a multiple of 10; the rest leave them null.
            const bool own = (dep * 7 + pr) % 10 == 0;
            state.add(dep).add(pr).add(guard ? 3 : 1).add(guard ? guardMask : (d.kont == kontAdmin_ ? adminMask : perimeterMask));
            if (own)
                state.add(0).add(10).add(10).add(0).add(60);
            else
                state.add(QVariant()).add(QVariant()).add(QVariant()).add(QVariant()).add(QVariant());
            state.add(guard ? kontGuard_ : -1).endRow();
        }
        state.flush();
        count(QStringLiteral("STATE"), state.rowsWritten());
    }

    void writePeople()
    {
        db::BulkInsert pers(db_, QStringLiteral("PERSONNEL"),
                            {QStringLiteral("USER_ID"), QStringLiteral("F_NAME"), QStringLiteral("S_NAME"), QStringLiteral("M_NAME"),
                             QStringLiteral("TABN"), QStringLiteral("TABN_REAL"), QStringLiteral("CLI_N"), QStringLiteral("INDICATION"),
                             QStringLiteral("CLI_KIND"), QStringLiteral("DEPARTMENT_ID"), QStringLiteral("PROFESSION_ID"),
                             QStringLiteral("PLANT_ID")});
        db::BulkInsert hist(db_, QStringLiteral("PERS_HISTORY"),
                            {QStringLiteral("CODE"), QStringLiteral("USER_ID"), QStringLiteral("DEPARTMENT_ID"),
                             QStringLiteral("PROFESSION_ID"), QStringLiteral("DATE_START"), QStringLiteral("DATE_END"),
                             QStringLiteral("REASON"), QStringLiteral("NAKAZ"), QStringLiteral("PLANT_ID")});
        db::BulkInsert cli(db_, QStringLiteral("CLITAB"),
                           {QStringLiteral("N"), QStringLiteral("NUMBER_"), QStringLiteral("CLI_KIND"), QStringLiteral("OFF_KD"),
                            QStringLiteral("LEVEL_KD"), QStringLiteral("DEPAR"), QStringLiteral("JOB")});
        db::BulkInsert hp(db_, QStringLiteral("HIST_PCARD"),
                          {QStringLiteral("USER_ID"), QStringLiteral("CLI_N"), QStringLiteral("DATE_START"),
                           QStringLiteral("DATE_END"), QStringLiteral("CARD_STS")});
        // Order numbers run across all employees, from 101-к upward.
        int order = 100;
        for (const Employee &e : people_) {
            // PERSONNEL shows the latest stint and the latest card.
            const Stint &last = e.history.back();
            const Card &card = e.cards.back();
            pers.add(e.userId).add(e.f).add(e.s).add(e.m).add(e.tabn).add(e.tabn).add(card.n);
            // INDICATION and CLI_KIND follow activity: "1" and 1 when active, "0" and 4 when
            // dismissed.
            pers.add(e.active ? QStringLiteral("1") : QStringLiteral("0")).add(e.active ? 1 : 4);
            pers.add(last.dep).add(last.prof).add(1).endRow();
            for (const Stint &s : e.history) {
                hist.add(s.code).add(e.userId).add(s.dep).add(s.prof).add(s.start).add(s.end);
                hist.add(s.reason ? QVariant(s.reason) : QVariant()).add(QStringLiteral("%1-к").arg(++order)).add(1).endRow();
            }
            for (const Card &c : e.cards) {
                // Compared by address, since card refers into e.cards.
                const bool current = &c == &card;
                // Only the current card of an active employee has kind 1; a blocked card sets
                // OFF_KD.
                cli.add(c.n).add(c.number).add(current && e.active ? 1 : 4).add(c.status == 1 ? 0 : 1).add(1);
                // Every card row names the last department and profession, even for an older card.
                cli.add(deptByCode(last.dep).name).add(profs_[size_t(last.prof - 1)].name).endRow();
                hp.add(e.userId).add(c.n).add(c.start).add(c.end).add(c.status).endRow();
            }
        }
        // Rows are flushed only after all are added; the counts come from rowsWritten after
        // flushing.
        pers.flush();
        hist.flush();
        cli.flush();
        hp.flush();
        count(QStringLiteral("PERSONNEL"), pers.rowsWritten());
        count(QStringLiteral("PERS_HISTORY"), hist.rowsWritten());
        count(QStringLiteral("CLITAB"), cli.rowsWritten());
        count(QStringLiteral("HIST_PCARD"), hp.rowsWritten());
    }

    // The first stint covering day, an open end lasting indefinitely; nullptr before hire or after
    // dismissal, and writeEvents then skips the day.
    const Stint *stintOn(const Employee &e, Moment day) const
    {
        for (const Stint &s : e.history)
            if (s.start <= day && (!s.end || *s.end >= day))
                return &s;
        return nullptr;
    }

    // The end is compared with the start of the event's day: a card ending at midnight of the
    // dismissal date covers that whole day, while a lost card ending at 23:59 the day before does
    // not cover the loss day.
    const Card *cardOn(const Employee &e, Moment at) const
    {
        for (const Card &c : e.cards)
            if (c.start <= at && (!c.end || *c.end >= at.startOfDay()))
                return &c;
        return nullptr;
    }

    QString doorText(int snsn) const
    {
        for (const Door &d : doors_)
            if (d.snsn == snsn)
                return d.opis;
        return {};
    }

    void writeEvents()
    {
        db::BulkInsert log(db_, QStringLiteral("LOGTAB"),
                           {QStringLiteral("DT"), QStringLiteral("EV_N"), QStringLiteral("POBJ_N"), QStringLiteral("CLI_N"),
                            QStringLiteral("POBJ_TEXT"), QStringLiteral("CLI_TEXT")},
                           500);
        // Reader descriptions keyed by reader number, for POBJ_TEXT.
        QHash<int, QString> texts;
        for (const Door &d : doors_)
            texts.insert(d.snsn, d.opis);
        struct Ev {
            Moment at;
            int ev;
            int reader;
        };
        // Reused per day: cleared, filled with the day's planned passes, then written.
        std::vector<Ev> day;
        int done = 0;
        for (const Employee &e : people_) {
            // A stream of its own per employee, so one employee's days leave the others' events
            // alone.
            Random r(o_.seed * 7919ull + quint64(e.userId) * 104729ull);
            const QString who = e.fio().left(100);
            for (Moment d = firstDay_; d <= lastDay_; d = d.addDays(1)) {
                const Stint *s = stintOn(e, d);
                if (!s)
                    continue;
                const auto plan = planFor(e, d);
                // Random draws happen every day so that one day's choices do not shift
                // the next day's.
                const int roll = r.below(1000);
                const int late = r.between(2, 45), early = r.between(10, 110);
                const int before = r.between(3, 25), after = r.between(0, 20);
                const int lunchJitter = r.between(0, 10), lunchBack = r.between(-8, 12);
                const int secs1 = r.below(60), secs2 = r.below(60);
                // Days off have already consumed their draws above.
                if (!plan)
                    continue;
                bool absent = false;
                // Absence ranges are inclusive at both ends.
                for (const Absence &a : e.absences)
                    absent = absent || (a.from <= d && d <= a.to);
                // roll 0 to 3, 0.4 % of working days, drops the whole day.
                if (absent || roll < 4)
                    continue; // on leave, sick, or away without a reason
                const Dept &dep = deptByCode(s->dep);
                const bool guard = dep.kind == Kind::Security;
                // Production and logistics pass the production gate, everyone else gate 1; on
                // about a third of days a guard uses only the guard post.
                QList<int> gates = dep.kind == Kind::Production || dep.kind == Kind::Logistics ? gate2_ : gate1_;
                if (guard && roll % 3 == 0)
                    gates = {guardPost_};
                // Entry and exit gates depend on roll in different ways, so they differ on some
                // days.
                const int gate = gates[(e.userId + roll) % gates.size()];
                const int gateOut = gates[(e.userId + roll / 7) % gates.size()];
                Moment in = d + plan->start - Duration::minutes(before) + Duration::seconds(secs1);
                // Normally in 3 to 25 minutes before the planned start and out 0 to 20 minutes
                // after the planned end, each with 0 to 59 extra seconds.
                Moment out = d + plan->end + Duration::minutes(after) + Duration::seconds(secs2);
                // roll 950–999 arrives 2 to 45 minutes late; 940–949 arrives 66 to 195 minutes
                // late (60 + 3 × late) with no extra seconds.
                if (roll >= 950)
                    in = d + plan->start + Duration::minutes(late) + Duration::seconds(secs1);
                else if (roll >= 940)
                    in = d + plan->start + Duration::minutes(60 + late * 3);
                // roll 10–44 leaves 10 to 110 minutes early.
                if (roll >= 10 && roll < 45)
                    out = d + plan->end - Duration::minutes(early) + Duration::seconds(secs2);
                day.clear();
                // roll 45–51 has no entry, 52–66 no exit, 67–71 a double entry; none of these
                // ranges overlaps the late or early ones.
                const bool noEntry = roll >= 45 && roll < 52;
                const bool noExit = roll >= 52 && roll < 67;
                if (!noEntry)
                    day.push_back({in, 7, gate});
                if (roll >= 67 && roll < 72)
                    day.push_back({in + Duration::seconds(40), 7, gate}); // the card touched twice
                // Inside: the admin building, the shop and its storeroom (outside the
                // contour of production staff).
                if (dep.kind == Kind::Office || dep.kind == Kind::Engineering)
                    day.push_back({in + Duration::minutes(2), 7, adminDoors_[e.userId % adminDoors_.size()]});
                // Only shops and sections have a shopDoor; when roll is divisible by 3, a
                // six-minute storeroom visit starts 90 to 209 minutes after the planned start.
                if (dep.shopDoor) {
                    day.push_back({in + Duration::minutes(4), 7, dep.shopDoor});
                    if (roll % 3 == 0) {
                        const Moment st = d + plan->start + Duration::minutes(90 + roll % 120);
                        day.push_back({st, 7, dep.storeDoor});
                        day.push_back({st + Duration::minutes(6), 8, dep.storeDoor});
                    }
                }
                // Lunch trips need a planned break and skip one day in five (roll divisible by 5);
                // DayNight plans have none.
                if (e.lunchGoer && plan->lunchTo > plan->lunchFrom && roll % 5 != 0) {
                    day.push_back({d + plan->lunchFrom + Duration::minutes(lunchJitter), 8, gateOut});
                    day.push_back({d + plan->lunchTo + Duration::minutes(lunchBack), 7, gate});
                }
                if (!noExit) {
                    // Office and engineering staff leave the admin building two minutes before
                    // passing the gate.
                    if (dep.kind == Kind::Office || dep.kind == Kind::Engineering)
                        day.push_back({out - Duration::minutes(2), 8, adminDoors_[e.userId % adminDoors_.size()]});
                    day.push_back({out, 8, gateOut});
                }
                // Events are written in the order pushed, not sorted by time.
                for (const Ev &ev : day) {
                    const Card *c = cardOn(e, ev.at);
                    // Events with no valid card, or at or after today's start, are dropped; a
                    // shift running past midnight into today loses its exit this way.
                    if (!c || ev.at >= today_)
                        continue;
                    log.add(ev.at).add(ev.ev).add(ev.reader).add(c->n).add(texts.value(ev.reader)).add(who).endRow();
                }
            }
            if (++done % 2000 == 0)
                say(QStringLiteral("  события: %1 сотрудников из %2").arg(done).arg(people_.size()));
        }
        log.flush();
        count(QStringLiteral("LOGTAB"), log.rowsWritten());
    }

    db::Database &db_;
    const Options &o_;
    Random rnd_;
    std::function<void(const QString &)> progress_;
    Moment today_, firstDay_, lastDay_;

    std::vector<Door> doors_;
    QList<int> gate1_, gate2_, adminDoors_;
    int guardPost_ = 0;
    int kontPerimeter_ = 0, kontAdmin_ = 0, kontGuard_ = 0;
    std::vector<std::pair<int, QString>> kontur_;
    std::vector<std::pair<int, int>> dInKont_;
    std::vector<Dept> depts_;
    std::map<int, int> childCount_;
    std::vector<Prof> profs_;
    std::vector<Employee> people_;
    std::map<QString, long long> rows_;
};

// Key for the dialect's exclusive lock taken by generate.
constexpr int kDemoLock = 72310003;

// Tables emptied by replace, in this order; some of them are emptied but not refilled by
// Generator.
const char *const kDemoTables[] = {
    "LOGTAB", "HIST_PCARD", "CLITAB", "CLI_EXPIRE", "CLIDOORACCESS", "DBCMDS", "PERS_HISTORY", "PERSONNEL",
    "STATE", "STRUCTURE", "DEPARTMENT", "PROFESSION", "DOORSTAB", "TABU_D_IN_KONT", "TABU_KONTUR",
    "CLITYPES", "OPERFACTORS", "PLANTS", "DepCh", "ID_SEQUENCES",
};

} // namespace

// Rebuilds the plan for a pattern and offset through the same planFor that drew the events.
std::optional<PlannedDay> plannedDay(const EmployeePattern &p, Moment day)
{
    Employee e;
    e.pattern = p.pattern;
    e.offset = p.offset;
    return planFor(e, day);
}

Result generate(db::Database &vorta, const Options &options, const std::function<void(const QString &)> &progress)
{
    if (options.employees < 1 || options.employees > 200000)
        throw UserError(QStringLiteral("Число сотрудников должно быть от 1 до 200000"));
    // The lock, the clearing and every write share this transaction, so a failure leaves the
    // earlier data in place.
    db::Transaction t(vorta);
    // Two runs at once on a server (PostgreSQL) take turns: the second sees what the
    // first wrote, and replaces it or refuses, instead of adding its own beside it.
    const QString lock = vorta.dialect().exclusiveLock(kDemoLock);
    if (!lock.isEmpty())
        vorta.exec(lock);
    const long long existing = db::Query(vorta, QStringLiteral("select count(*) from PERSONNEL")).scalar().toLongLong();
    // Existing employees stop the run unless replace is set; with replace every demo table is
    // emptied first, whether or not it held employees.
    if (existing > 0 && !options.replace)
        throw UserError(QStringLiteral("В БД \"Ворта\" уже есть сотрудники (%1). Чтобы заменить их демонстрационными, "
                                       "укажите --replace.").arg(existing));
    if (options.replace)
        for (const char *table : kDemoTables)
            vorta.exec(QStringLiteral("delete from ") + QLatin1String(table));
    Generator g(vorta, options, progress);
    Result r = g.run();
    t.commit();
    return r;
}

} // namespace tabu::demo
