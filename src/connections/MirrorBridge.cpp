#include "connections/MirrorBridge.h"

namespace vuvodozu {

MirrorBridge::~MirrorBridge() = default;

bool InMemoryMirrorBridge::updateReminder(const QString &calendarItemId, const ReminderPatch &patch)
{
    m_reminderCalls.append({calendarItemId, patch});
    return m_answer;
}

bool InMemoryMirrorBridge::updateEvent(const QString &eventReference, const EventPatch &patch)
{
    m_eventCalls.append({eventReference, patch});
    return m_answer;
}

} // namespace vuvodozu
