/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_KORVEL_API_ORIGIN?: string;
  readonly VITE_KORVEL_DISCORD_API_ORIGIN?: string;
  readonly VITE_KORVEL_SITE_ORIGIN?: string;
  /** "1" builds the kit gallery page (browser test builds only). */
  readonly VITE_KORVEL_KIT_PAGE?: string;
  readonly VITE_KORVEL_ERROR_DSN?: string;
  readonly VITE_KORVEL_ENVIRONMENT?: string;
  readonly VITE_KORVEL_COMMIT?: string;
  readonly VITE_KORVEL_COMMUNITY_INVITE_URL?: string;
}
