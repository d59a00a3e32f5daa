# The two built-in rules documents, linked into the core as bytes (see mirror/rules.cpp).
korvel_embed(korvel_core korvel_sync_rules_godot ${CMAKE_CURRENT_SOURCE_DIR}/sync_rules.json)
korvel_embed(korvel_core korvel_sync_rules_web ${CMAKE_CURRENT_SOURCE_DIR}/sync_rules.web.json)
