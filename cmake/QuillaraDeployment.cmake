# Deployment settings, compiled into the program. Local runs and tests pass their own values.
set(QUILLARA_DEFAULT_API_BASE "https://api.quillara.app/api" CACHE STRING
    "Built-in server base address (https, path ending in /api); the preference api_base overrides it")
set(QUILLARA_RETIRED_API_HOST "old-api.quillara.app" CACHE STRING
    "Host of the retired earlier server: a stored api_base on this host is discarded")
set(QUILLARA_REACHABILITY_HOST "api.quillara.app" CACHE STRING
    "Host name looked up to decide whether the network is reachable")
set(QUILLARA_WHATSAPP_HOST "https://wa.me" CACHE STRING
    "Click-to-chat address a patient's WhatsApp link is built on")
