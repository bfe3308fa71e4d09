/*
 * Backs a card-reading kiosk. CheckUserCard turns a reader's card number into the card, its
 * current holder and its door mask. CheckDMask decides from the card's level and mask whether it
 * may register at a terminal. RegUser then logs the start or end of work and may change the card's
 * level. The two level-mask builders turn a door's ACC bits or LEVELS bytes into the per-level
 * character string that CheckDMask reads.
 */
#include "access/kioskprocs.h"

namespace tabu::access {

namespace {

QString codeText(int number)
{
    // Gives eight upper-case hex digits and reads negatives as unsigned: 255 gives 000000FF, -1
    // gives FFFFFFFF.
    return QStringLiteral("%1").arg(static_cast<quint32>(number), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

CardInfo CheckUserCard(db::Database &vorta, int NDEC, int OBJN, Moment now)
{
    Q_UNUSED(OBJN);
    CardInfo c;
    {
        db::Query q(vorta, QStringLiteral("select c.N, c.LEVEL_KD, c.CLI_KIND, c.CLI_NAME, t.INDICATION, t.KIND_OPIS "
                                          "from CLITAB c left join CLITYPES t on t.CLI_KIND = c.CLI_KIND "
                                          "where upper(c.NUM_KD) in (:pCode, :pShort) order by c.N limit 1"));
        // Stored with its leading zeros, or without them.
        QString shortCode = codeText(NDEC);
        // Strips leading zeros but keeps at least one digit, so 000000FF is also tried as FF and
        // 00000000 as 0.
        while (shortCode.size() > 1 && shortCode.startsWith(u'0'))
            shortCode.remove(0, 1);
        q.bind(QStringLiteral(":pCode"), codeText(NDEC)).bind(QStringLiteral(":pShort"), shortCode).exec();
        // An unknown code returns the all-zero CardInfo. When several cards share the code, the
        // lowest N is taken.
        if (!q.next())
            return c;
        c.CliN = int(q.integer(0));
        c.LVL = int(q.integer(1));
        c.CliKind = int(q.integer(2));
        c.FNAME = q.text(3);
        c.IND = q.text(4).trimmed();
        c.NKIND = q.text(5);
    }
    {
        db::Query q(vorta, QStringLiteral("select USER_ID from HIST_PCARD "
                                          "where CLI_N = :pCli and CARD_STS = 1 and DATE_START <= :pNow "
                                          "and (DATE_END is null or DATE_END >= :pDay) "
                                          "order by DATE_START desc limit 1"));
        // Only status-1 rows that started by now and whose end, if any, reaches the day of now
        // count. The latest started one names the holder; none leaves UsID 0.
        q.bind(QStringLiteral(":pCli"), c.CliN)
            .bind(QStringLiteral(":pNow"), now)
            .bind(QStringLiteral(":pDay"), now.startOfDay());
        const QVariant v = q.scalar();
        c.UsID = v.isValid() ? v.toInt() : 0;
    }
    if (c.UsID != 0) {
        db::Query q(vorta, QStringLiteral("select p.F_NAME, p.S_NAME, p.M_NAME, p.TABN_REAL, p.DEPARTMENT_ID, "
                                          "p.PROFESSION_ID, p.CLI_KIND, d.NAME, j.NAME, t.KIND_OPIS "
                                          "from PERSONNEL p "
                                          "left join DEPARTMENT d on d.CODE = p.DEPARTMENT_ID "
                                          "left join PROFESSION j on j.PROFESSION_ID = p.PROFESSION_ID "
                                          "left join CLITYPES t on t.CLI_KIND = p.CLI_KIND "
                                          "where p.USER_ID = :pUser"));
        q.bind(QStringLiteral(":pUser"), c.UsID).exec();
        if (q.next()) {
            // A special card keeps its own name, the holder's surname otherwise.
            if (c.FNAME.isEmpty())
                c.FNAME = q.text(0);
            c.SNAME = q.text(1);
            c.MNAME = q.text(2);
            c.TabN = q.text(3);
            c.DepID = int(q.integer(4));
            c.JobID = int(q.integer(5));
            // The person's user type replaces the card's only when the person has one set.
            if (!q.isNull(6)) {
                c.CliKind = int(q.integer(6));
                c.NKIND = q.text(9);
            }
            c.NDEP = q.text(7);
            c.NJOB = q.text(8);
        } else {
            // A holder with no PERSONNEL row is dropped, while the card's own fields stay filled.
            c.UsID = 0;
        }
    }
    {
        db::Query q(vorta, QStringLiteral("select DOORS from CLIDOORACCESS where CLI_N = :pCli"));
        q.bind(QStringLiteral(":pCli"), c.CliN).exec();
        // No CLIDOORACCESS row leaves DOORS empty, which holds no doors.
        if (q.next())
            c.DOORS = q.value(0).toByteArray();
    }
    return c;
}

bool RegUser(db::Database &vorta, const RegUserParams &p, Moment now)
{
    db::Transaction tx(vorta);
    bool noInV = false;
    // The contour count runs before the insert, so the registration being made is never counted
    // among the day's entries. Entries on DR's day, at or before DR, through any door of the
    // contour count.
    if (p.VKontID > 0) {
        db::Query q(vorta, QStringLiteral("select count(*) from LOGTAB "
                                          "where CLI_N = :pCli and EV_N = 7 and DT >= :pDay and DT <= :pDR "
                                          "and POBJ_N in (select SNS_N from TABU_D_IN_KONT where COD_KONT = :pKont)"));
        q.bind(QStringLiteral(":pCli"), p.CliN)
            .bind(QStringLiteral(":pDay"), p.DR.startOfDay())
            .bind(QStringLiteral(":pDR"), p.DR)
            .bind(QStringLiteral(":pKont"), p.VKontID);
        noInV = q.scalar().toLongLong() == 0;
    }
    db::Query ins(vorta, QStringLiteral(
                             "insert into LOGTAB (DT, LOGTYPE, EV_N, EV_TEXT, OBJ_N, POBJ_T, POBJ_N, CLI_N, POBJ_TEXT, "
                             "CLI_TEXT, NUM_KD, NUMBER_, DTNOW, OBJ_TEXT) "
                             "values (:pDT, 'A', :pEv, :pEvText, 0, 0, :pObj, :pCli, :pObjText, :pCliText, :pHex, "
                             ":pTabN, :pNow, :pObjT)"));
    // The event text is the start-of-work text for EvN 7 and the end-of-work text for any other
    // value.
    ins.bind(QStringLiteral(":pDT"), p.DR)
        .bind(QStringLiteral(":pEv"), p.EvN)
        .bindText(QStringLiteral(":pEvText"),
                  p.EvN == kEventStartOfWork ? QStringLiteral("Начало работы") : QStringLiteral("Окончание работы"),
                  100)
        .bind(QStringLiteral(":pObj"), p.OBJN)
        .bind(QStringLiteral(":pCli"), p.CliN)
        .bindText(QStringLiteral(":pObjText"), p.ObjText, 100)
        .bindText(QStringLiteral(":pCliText"), p.CliText, 100)
        .bindText(QStringLiteral(":pHex"), p.NHex, 16)
        .bindText(QStringLiteral(":pTabN"), p.TabN, 32)
        .bind(QStringLiteral(":pNow"), now)
        .bind(QStringLiteral(":pObjT"), QStringLiteral("Не определен"))
        .exec();
    // The level is written, and the reload queued, only when the terminal grants a level that
    // differs from the card's current one.
    if (p.LTerm > 0 && p.LTerm != p.LUser) {
        db::Query(vorta, QStringLiteral("update CLITAB set LEVEL_KD = :pL where N = :pCli"))
            .bind(QStringLiteral(":pL"), p.LTerm)
            .bind(QStringLiteral(":pCli"), p.CliN)
            .exec();
        // The access-control server reloads the card into the door controllers.
        db::Query(vorta, QStringLiteral("insert into DBCMDS (TABN, RECN, ACT) values (3, :pCli, 2)"))
            .bind(QStringLiteral(":pCli"), p.CliN)
            .exec();
    }
    tx.commit();
    return noInV;
}

QString CheckDMask(int level, const QByteArray &doors, const TerminalAccess &t)
{
    // Level 32 is refused before either of the other checks.
    if (level == 32)
        return kCardBlocked;
    // The mask is checked only when it is set and the level is below levelCount. A checked level
    // must be positive and its character at index level-1 must be 1. Example: level 3 passes when
    // levelMask[2] is 1.
    if (!t.levelMask.isEmpty() && level < t.levelCount) {
        if (level <= 0 || level > t.levelMask.size() || t.levelMask.at(level - 1) != u'1')
            return kLevelRefused;
    }
    if (t.terminalDoorNumber > 0) {
        // firstDoor is the smallest door number minus 1, so i is bit N - n0 as in the door mask.
        // Example: first door 10 (firstDoor 9) and door 12 give i 2, byte 0, bit 2.
        const int i = t.terminalDoorNumber - t.firstDoor - 1;
        const bool passes = i >= 0 && i / 8 < doors.size() && (quint8(doors.at(i / 8)) >> (i % 8)) & 1;
        if (!passes)
            return kDoorRefused;
    }
    return {};
}

QString levelMaskFromAcc(qint64 acc)
{
    QString m(32, u'0');
    // Example: acc 5 sets bits 0 and 2, giving 101 followed by 29 zeros.
    for (int k = 0; k < 32; ++k)
        if ((quint64(acc) >> k) & 1)
            m[k] = u'1';
    return m;
}

QString levelMaskFromLevels(const QByteArray &levels)
{
    QString m(256, u'0');
    for (int k = 0; k < 256; ++k) {
        const int byte = k / 8;
        if (byte < levels.size() && (quint8(levels.at(byte)) >> (k % 8)) & 1)
            m[k] = u'1';
    }
    return m;
}

} // namespace tabu::access
