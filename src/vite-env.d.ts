/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_KORVEL_API_ORIGIN?: string;
  readonly VITE_KORVEL_DISCORD_API_ORIGIN?: string;
  readonly VITE_KORVEL_SITE_ORIGIN?: string;
}
