/*
 * Implements Procedures with plain queries against this system's own copy of the schema. It
 * provides a key generator over ID_SEQUENCES, the staff-position lookup in STATE and the
 * card-history scan of HIST_PCARD. Nullable columns reach DefState through optInt, so a null stays
 * unset rather than becoming 0.
 */
#include "access/procedures.h"

namespace tabu::access {

namespace {

std::optional<int> optInt(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

} // namespace

int SqlProcedures::GetIdObject(const QString &trName)
{
    // The name is trimmed, upper-cased and cut to 16 characters, the width of
    // ID_SEQUENCES.TR_NAME, so gen_dep and GEN_DEP share one sequence.
    const QString name = trName.trimmed().toUpper().left(16);
    // The first key of a class follows the largest key already in its table, so that
    // rows written by other means are never hit.
    QString seed = QStringLiteral("0");
    if (name == u"GEN_DEP")
        seed = QStringLiteral("(select coalesce(max(CODE), 0) from DEPARTMENT)");
    else if (name == u"GEN_JOB")
        seed = QStringLiteral("(select coalesce(max(PROFESSION_ID), 0) from PROFESSION)");
    else if (name == u"GEN_HISTORY")
        seed = QStringLiteral("(select coalesce(max(CODE), 0) from PERS_HISTORY)");
    else if (name == u"TABU_GEN_KONT")
        seed = QStringLiteral("(select coalesce(max(CODE), 0) from TABU_KONTUR)");
    // The seed is used only when the name has no row yet; after that each call adds 1. Example:
    // with DEPARTMENT's largest CODE 120, GEN_DEP gives 121, then 122. A name outside the four
    // listed starts at 1.
    db::Query q(db_, QStringLiteral("insert into ID_SEQUENCES (TR_NAME, LAST_ID) values (:pName, ") + seed +
                         QStringLiteral(" + 1) on conflict (TR_NAME) do update set LAST_ID = ID_SEQUENCES.LAST_ID + 1 "
                                        "returning LAST_ID"));
    q.bind(QStringLiteral(":pName"), name);
    const QVariant v = q.scalar();
    if (!v.isValid())
        throw DbError(QStringLiteral("GetIdObject: нет значения для ") + name);
    return v.toInt();
}

DefState SqlProcedures::FindDefState(int dep, int job)
{
    db::Query q(db_, QStringLiteral("select COD_KONT, LEVEL_KD, R_IN, P_IN, R_OUT, P_OUT, MAX_AB from STATE "
                                    "where COD_DEP = :pDep and PROFESSION_ID = :pJob"));
    q.bind(QStringLiteral(":pDep"), dep).bind(QStringLiteral(":pJob"), job).exec();
    DefState s;
    // STATE_POSITION makes (COD_DEP, PROFESSION_ID) unique, so at most one row is read, and no row
    // leaves every field unset.
    if (q.next()) {
        s.cdKont = optInt(q.value(0));
        s.lvl = optInt(q.value(1));
        s.rIn = optInt(q.value(2));
        s.pIn = optInt(q.value(3));
        s.rOut = optInt(q.value(4));
        s.pOut = optInt(q.value(5));
        s.maxAb = optInt(q.value(6));
    }
    return s;
}

UserCards SqlProcedures::FindUserCard(Moment dr1, Moment dr2, int usId)
{
    db::Query q(db_, QStringLiteral("select CLI_N, CARD_STS from HIST_PCARD "
                                    "where USER_ID = :pUser and DATE_START <= :pD2 "
                                    "and (DATE_END >= :pD1 or DATE_END is null) "
                                    "order by DATE_START, CLI_N"));
    q.bind(QStringLiteral(":pUser"), usId).bind(QStringLiteral(":pD1"), dr1).bind(QStringLiteral(":pD2"), dr2).exec();
    UserCards c;
    while (q.next()) {
        const int card = q.value(0).toInt();
        // Status-1 cards fill card1, then a different card2, in issue order, and later ones are
        // ignored. Every row of any other status raises bCard.
        if (q.value(1).toInt() == 1) {
            if (c.card1 == 0)
                c.card1 = card;
            else if (c.card2 == 0 && card != c.card1)
                c.card2 = card;
        } else {
            ++c.bCard;
        }
    }
    return c;
}

} // namespace tabu::access
