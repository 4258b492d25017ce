# Realtime hints: the backend's realtime client (one socket, channels, heartbeats, joins
# anew after a lost link) and the owner's stream of sync hints on top of it.
list(APPEND cloud_sources
    realtime/realtime_timers.h realtime/realtime_timers.cpp
    realtime/backend_realtime_socket.h
    realtime/qt_backend_realtime_socket.h realtime/qt_backend_realtime_socket.cpp
    realtime/backend_realtime_client.h realtime/backend_realtime_client.cpp
    realtime/viewer_cloud_sync_hint.h
    realtime/viewer_cloud_sync_hint_stream.h realtime/viewer_cloud_sync_hint_stream.cpp
    realtime/supabase_viewer_cloud_transport_realtime.cpp)
