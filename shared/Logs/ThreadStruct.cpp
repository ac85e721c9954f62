/*
 * Deletes the owned log manager where its complete type is visible.
 */
#include "Logs/ThreadStruct.h"

#include "Logs/LogsManager.h"

ThreadStruct::~ThreadStruct()
{
    delete logsManager;
}
