// The launch campaign the shell promotes: GET /api/games/launch-promo/?placement=pill|dashboard.
// Its clips are the program's own small loader clip under several addresses (nothing is
// downloaded); `model.launchPromo` replaces the campaign (null: none running).

const clip = (id, title, description, tags) => ({
  id,
  title,
  description,
  tags,
  poster: '/loading/korvel-loading-128-black.png',
  posterLight: '/loading/korvel-loading-128-white.png',
  video: `/loading/korvel-loading-128-black.mp4?reel=${id}`,
  videoLight: `/loading/korvel-loading-128-white.mp4?reel=${id}`,
  placeholder: '/loading/korvel-loading-128-black.png',
});

export function defaultLaunchPromo() {
  return {
    key: 'worlds-2026',
    copy: {
      en: {
        eyebrow: 'New in Korvel',
        title: 'Living worlds, built from one sentence',
        lead: 'Describe a world and the studio fills it.\nCharacters move, weather turns, rivers run.',
        points: [
          { title: 'Worlds that move', body: 'Day and night, weather and crowds out of the box.' },
          { title: 'Characters with goals', body: 'People in your world want things and go after them.' },
          { title: 'Play while it builds', body: 'Try each step as soon as it lands.' },
        ],
        primaryLabel: 'Make a world',
        secondaryLabel: 'See what is new',
        pillLabel: 'New: living worlds',
        pillAria: 'See what is new: living worlds',
      },
      ru: {
        eyebrow: 'Новое в Korvel',
        title: 'Живые миры из одного предложения',
        lead: 'Опишите мир — студия его наполнит.',
        points: [{ title: 'Миры в движении', body: 'День и ночь, погода и толпы сразу.' }],
        primaryLabel: 'Создать мир',
        secondaryLabel: 'Что нового',
        pillLabel: 'Новое: живые миры',
        pillAria: 'Что нового: живые миры',
      },
    },
    pointIcons: ['globe', 'sparkles', 'play'],
    clips: [
      clip('harbor', 'Korvel Harbor at dusk', 'Boats come in as the lights go on.', ['world', 'weather']),
      clip('market', 'Market day', 'A crowd that shops, talks and goes home.', ['characters']),
      clip('storm', 'The storm', 'Rain rolls over the hills.', ['weather']),
    ],
    pill: { accent: 'emerald' },
    primary: { mode: 'signup', href: '/create' },
    secondary: { href: '/help' },
  };
}

export default function registerLaunchPromo({ add, model }) {
  add('GET', '/api/games/launch-promo/', (ctx) => {
    ctx.requireUser();
    if (model.launchPromo === undefined) model.launchPromo = defaultLaunchPromo();
    const placement = ctx.query.placement;
    if (placement !== 'pill' && placement !== 'dashboard') return { promo: null };
    return { promo: model.launchPromo };
  });
}
