/*
 * Deleting a ThreadStruct also deletes the LogsManager it points to.
 */
#include "ThreadStruct.h"

#include "LogsManager.h"

ThreadStruct::~ThreadStruct()
{
    delete logsManager;
}
