// Older product-analytics event names mapped into first-party schemas. Only the props
// each schema names pass, cut short, and only plain values: a caller's object, a
// file path or a typed query never reaches the collector through this door.

interface Mapping {
  schema: string;
  fixed: Record<string, string>;
  /** Caller props copied under these names when present. */
  props: readonly string[];
  /** The caller's prop copied under another name. */
  rename?: Readonly<Record<string, string>>;
}

const DISCOVERY_PROPS = [
  'rail_key',
  'game_id',
  'game_slug',
  'position',
  'category',
  'target',
  'menu',
  'surface',
  'filter',
  'value',
  'results_count',
  'step',
  'mode',
  'shortcut',
] as const;
const PROMPT_PROPS = [
  'cta',
  'section',
  'action',
  'surface',
  'placement',
  'location',
  'variant',
  'context',
  'campaign',
  'trigger',
  'via',
  'store',
  'app_store_campaign',
  'dismissed_via',
  'goal',
  'game_id',
  'achievement',
  'signed_in',
  'is_signed_in',
  'has_prompt',
  'prompt_age_s',
  'reason',
] as const;
const ONBOARDING_PROPS = [
  'step',
  'index',
  'total',
  'question',
  'answer',
  'via',
  'choice',
  'source',
  'seed_length',
  'question_count',
  'game_id',
] as const;
const PLAN_PROPS = [
  'game_id',
  'plan_id',
  'variant',
  'layout',
  'interaction',
  'asset_type',
  'asset_count',
  'hero_type',
  'has_plan_preview',
  'turns',
  'art_ready',
  'has_modifications',
] as const;
const SETTINGS_PROPS = ['tier', 'previous_tier', 'picker', 'picker_arm', 'surface', 'engine_kind', 'engine', 'game_id'] as const;
const EDITOR_PROPS = [
  'game_id',
  'is_desktop',
  'target',
  'action',
  'result',
  'resolution',
  'mode',
  'reason',
  'source',
  'file_count',
  'duration_ms',
  'tab_count',
  'reverted_to_version',
  'with_edit',
  'instant_rollback',
  'queue_paused',
  'language',
  'char_count',
  'code',
] as const;
const TURN_PROPS = ['game_id', 'session_id', 'turn_kind', 'rating', 'action', 'reason_count', 'has_comment'] as const;

/** The five studio and onboarding schemas keep shorter texts and let null through. */
const COMPACT_SCHEMAS = new Set([
  'onboarding.step.viewed@1',
  'studio.plan.step@1',
  'studio.settings.changed@1',
  'studio.editor.used@1',
  'ai.turn.rated@1',
]);

const table = new Map<string, Mapping>();
const add = (
  schema: string,
  props: readonly string[],
  entries: Record<string, Record<string, string>>,
  rename?: Record<string, string>,
) => {
  for (const [name, fixed] of Object.entries(entries)) table.set(name, { schema, fixed, props, rename });
};

add('discovery.item.clicked@1', DISCOVERY_PROPS, {
  rail_card_click: { kind: 'rail_card' },
  rail_see_all_clicked: { kind: 'see_all' },
  marketplace_subnav_click: { kind: 'subnav' },
  marketplace_subnav_open: { kind: 'subnav_open' },
  marketplace_search: { kind: 'search' },
  marketplace_filter_used: { kind: 'filter' },
  marketplace_signup_funnel: { kind: 'signup_prompt' },
});
add(
  'web.cta.clicked@1',
  PROMPT_PROPS,
  {
    'Home Hero CTA Clicked': { cta: 'home.hero' },
    home_make_your_own: { cta: 'home.make_your_own' },
    'Signup Banner Clicked': { cta: 'signup_banner' },
    'Signup Card Clicked': { cta: 'play_signup_card' },
    'Launch Page App Download Clicked': { cta: 'launch_page.app_download' },
    'Launch Promo Pill Clicked': { cta: 'launch_promo.pill' },
    'Launch Promo CTA': { cta: 'launch_promo.cta' },
    'App Promo Clicked': { cta: 'app_promo' },
    dashboard_section_click: { cta: 'dashboard.section' },
  },
  { cta: 'button' },
);
add('web.prompt.shown@1', PROMPT_PROPS, {
  'App Promo Shown': { notice: 'app_promo', action: 'shown' },
  'App Promo Dismissed': { notice: 'app_promo', action: 'dismissed' },
  'Launch Promo Modal Shown': { notice: 'launch_promo_modal', action: 'shown' },
  'Launch Promo Modal Dismissed': { notice: 'launch_promo_modal', action: 'dismissed' },
  'Signup Banner Dismissed': { notice: 'signup_banner', action: 'dismissed' },
  'Signup Card Shown': { notice: 'play_signup_card', action: 'shown' },
  'Signup Card Dismissed': { notice: 'play_signup_card', action: 'dismissed' },
  'Signup Card Hidden': { notice: 'play_signup_card', action: 'dismissed' },
  'Onboarding Spotlight Shown': { notice: 'onboarding_spotlight', action: 'shown' },
});
add('onboarding.step.viewed@1', ONBOARDING_PROPS, {
  'Onboarding Step Viewed': { flow: 'onboarding', action: 'viewed' },
  'Onboarding Answer Submitted': { flow: 'onboarding', action: 'answered' },
  'Guided Rail Step Viewed': { flow: 'guided_rail', action: 'viewed' },
  'Guided Rail Fork Chosen': { flow: 'guided_rail', step: 'fork', action: 'chosen' },
  'Guided Rail Seed Submitted': { flow: 'guided_rail', step: 'seed', action: 'submitted' },
  'Guided Rail Skipped': { flow: 'guided_rail', action: 'skipped' },
  'Question Answered': { flow: 'studio_questions', step: 'questions', action: 'answered' },
});
add('studio.plan.step@1', PLAN_PROPS, {
  'Plan Preview Shown': { step: 'preview_shown' },
  'Plan Preview Asset Interacted': { step: 'preview_asset' },
  'Plan Preview Build Clicked': { step: 'preview_build_clicked' },
  'Plan Ready Shown': { step: 'ready_shown' },
  'Plan Review Viewed': { step: 'review_viewed' },
  'Plan Start Building Clicked': { step: 'start_building_clicked' },
  'Plan Approved': { step: 'approved' },
  'Plan Build Started': { step: 'build_started' },
});
add('studio.settings.changed@1', SETTINGS_PROPS, {
  'Model Tier Selected': { setting: 'model_tier' },
  'Engine Preference Set': { setting: 'engine' },
});
add('studio.editor.used@1', EDITOR_PROPS, {
  code_collapse_all: { action: 'collapse_all' },
  code_context_menu_opened: { action: 'context_menu' },
  code_file_created: { action: 'file_created' },
  code_folder_created: { action: 'folder_created' },
  code_path_added_to_chat: { action: 'add_to_chat' },
  code_path_copied: { action: 'copy_path' },
  monaco_save: { action: 'save' },
  monacopilot_shown: { action: 'copilot_shown' },
  monacopilot_accepted: { action: 'copilot_accepted' },
  monacopilot_error: { action: 'copilot_error' },
  'Chat Rewind': { action: 'rewind' },
  sync_connected: { action: 'sync_connected' },
  sync_disconnected: { action: 'sync_disconnected' },
  sync_snapshot_complete: { action: 'sync_snapshot' },
  agent_conflict_resolved: { action: 'conflict_resolved' },
});
// A tab action names what was done to the tab; the schema's own `action` says "tab".
table.set('code_tab_action', {
  schema: 'studio.editor.used@1',
  fixed: { action: 'tab' },
  props: EDITOR_PROPS,
  rename: { action: 'tab_action' },
});
add('ai.turn.rated@1', TURN_PROPS, { 'Turn Feedback': {} });

function plainValue(value: unknown, textMax: number, allowNull: boolean): unknown {
  if (typeof value === 'string') return value.slice(0, textMax);
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'boolean') return value;
  if (value === null && allowNull) return null;
  return undefined;
}

/** The first-party event for a product event, or null when no table names it. */
export function mapProductEvent(
  name: string,
  props: Record<string, unknown> = {},
): { schema: string; props: Record<string, unknown> } | null {
  const mapping = table.get(name);
  if (!mapping) return null;
  const compact = COMPACT_SCHEMAS.has(mapping.schema);
  const textMax = compact ? 60 : 120;
  const out: Record<string, unknown> = { ...mapping.fixed };
  const put = (key: string, value: unknown) => {
    if (key in out) return;
    const plain = plainValue(value, textMax, compact);
    if (plain !== undefined) out[key] = plain;
  };
  for (const [from, to] of Object.entries(mapping.rename ?? {})) if (from in props) put(to, props[from]);
  for (const key of mapping.props) if (key in props) put(key, props[key]);
  if (mapping.fixed.kind === 'search' && !('query_length' in out)) {
    const query = props.query;
    const length = typeof query === 'string' ? query.length : props.query_length;
    if (typeof length === 'number' && Number.isFinite(length)) out.query_length = length;
  }
  return { schema: mapping.schema, props: out };
}

const FILTERED = '[Filtered]';
const SCRUB_DEPTH = 8;

/** Sign-in keys inside addresses: a "/_pt/" segment and query or fragment keys named like keys. */
export function scrubText(text: string): string {
  return text.replace(/(\/_pt\/)[^/?#&\s]+/g, `$1${FILTERED}`).replace(/([?&#])([^=&#\s]*token|krv_pt)=[^&#\s]*/gi, `$1$2=${FILTERED}`);
}

/** Every text in an event, searched to a depth of 8, scrubbed of sign-in keys. */
export function scrubDeep(value: unknown, depth = 0): unknown {
  if (typeof value === 'string') return scrubText(value);
  if (depth >= SCRUB_DEPTH || value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map((v) => scrubDeep(v, depth + 1));
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value)) out[k] = scrubDeep(v, depth + 1);
  return out;
}
