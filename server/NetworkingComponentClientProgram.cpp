#include "NetworkingComponentClient.h"

// The server stamps each packet it sends with the id given to the temporary
// component that sends it, 0 included.
const bool NetworkingComponentClient::perComponentClientID = true;

// The server receives on its own component only.
void NetworkingComponentClient::ReceiveLoop(void* threadStruct)
{
    (void)threadStruct;
}
