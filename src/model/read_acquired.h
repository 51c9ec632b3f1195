// What an acquisition reads of one selected entity through the host's automation interface.
#pragma once

#include "host/automation.h"
#include "model/acquired_entity.h"

namespace tovi {

// The properties of the entity's class; other classes give just the class name (the model skips them).
AcquiredEntity ReadAcquiredEntity(const AcadEntity& entity);

}  // namespace tovi
