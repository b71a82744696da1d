/*
 * Works out what the contacts screen shows from a ContactsState, the chosen filter and the search
 * text, without keeping anything between calls. contactRows() picks contacts with
 * contactMatches(), and contactRow() turns each into display texts. The duplicates filter keeps
 * the groups and their order, while the other two make one list sorted by name.
 */
#include "app/features/contacts/presentation/ContactRows.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace bn {

namespace {

ContactRow contactRow(const ContactRecord& contact)
{
    QString subtitle = !contact.phones.isEmpty()   ? contact.phones.first()
                       : !contact.emails.isEmpty() ? contact.emails.first()
                                                   : QStringLiteral("No phone or email");
    // The initial comes from the raw name, not from displayName(), so a blank name gives an empty
    // one instead of the N of "No name".
    return {ContactRow::Kind::Contact, contact.displayName(), std::move(subtitle), contactInitial(contact.name),
            contact.id};
}

}  // namespace

QString contactFilterLabel(ContactFilter filter, const ContactsState& state)
{
    switch (filter) {
    case ContactFilter::Duplicates: {
        // Records with the same id count once: a group of a, a and b adds 2 here, while its header
        // says 3 contacts.
        QSet<QString> ids;
        for (const auto& group : state.duplicates) {
            for (const auto& member : group)
                ids.insert(member.id);
        }
        return QStringLiteral("Duplicates (%1)").arg(ids.size());
    }
    case ContactFilter::Incomplete:
        return QStringLiteral("Missing details");
    case ContactFilter::All:
        return QStringLiteral("All (%1)").arg(state.contacts.size());
    }
    return {};
}

ContactFilter startingContactFilter(ContactFilter current, const ContactsState& state)
{
    if (!state.duplicates.empty())
        return current;
    const bool anyIncomplete =
        std::any_of(state.contacts.begin(), state.contacts.end(), [](const auto& c) { return c.incomplete(); });
    return anyIncomplete ? ContactFilter::Incomplete : ContactFilter::All;
}

bool contactMatches(const ContactRecord& contact, const QString& query)
{
    if (query.isEmpty())
        return true;
    // Numbers are searched as written, so "0441" does not find "044 123". The joining spaces let
    // "ann 044" match across name and phone.
    const QString text = contact.name + QLatin1Char(' ') + contact.phones.join(QLatin1Char(' ')) + QLatin1Char(' ')
                         + contact.emails.join(QLatin1Char(' '));
    return text.toLower().contains(query.toLower());
}

QString contactInitial(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    // Taking one grapheme, not one QChar, keeps an e with a combining accent or a surrogate pair
    // whole.
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

std::vector<ContactRow> contactRows(const ContactsState& state, ContactFilter filter, const QString& query)
{
    std::vector<ContactRow> rows;
    if (filter == ContactFilter::Duplicates) {
        for (const auto& group : state.duplicates) {
            std::vector<const ContactRecord*> matching;
            for (const auto& member : group) {
                if (contactMatches(member, query))
                    matching.push_back(&member);
            }
            if (matching.empty())
                continue;
            // The count is the whole group's, even when the search hides some members.
            rows.push_back({ContactRow::Kind::Header,
                            QStringLiteral("Shared details · %1 contacts").arg(group.size()),
                            {},
                            {},
                            {}});
            for (const auto* member : matching)
                rows.push_back(contactRow(*member));
        }
        return rows;
    }
    // The sort key is made once per contact. The pointers refer into state, which outlives this
    // list.
    std::vector<std::pair<QString, const ContactRecord*>> listed;
    for (const auto& contact : state.contacts) {
        if ((filter == ContactFilter::All || contact.incomplete()) && contactMatches(contact, query))
            listed.emplace_back(contact.displayName().toLower(), &contact);
    }
    // Equal names keep their order in state.contacts. Code units are compared, so "élan" comes
    // after "zoe".
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rows.reserve(listed.size());
    for (const auto& [key, contact] : listed)
        rows.push_back(contactRow(*contact));
    return rows;
}

}  // namespace bn
