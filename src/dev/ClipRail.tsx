// The gallery's media section: a rail of forty looping clips (the loader's own small clip
// under forty addresses) with a sparkline and mini bars, so a browser suite can watch the
// video budget hold while the rail scrolls.
import { ActorStack, CardRow, MediaVideo, MiniBars, Sparkline, useFormat } from '../components/kit';

const CLIPS = Array.from({ length: 40 }, (_, i) => ({
  id: i,
  src: `/loading/korvel-loading-128-black.mp4?clip=${i}`,
  poster: '/loading/korvel-loading-128-black.png',
}));

export function ClipRail() {
  const format = useFormat();
  return (
    <section className="flex flex-col gap-3" data-testid="clip-rail">
      <h2 className="text-lg font-semibold">Clips</h2>
      <CardRow label="Clips">
        {CLIPS.map((clip) => (
          <div
            key={clip.id}
            role="listitem"
            className="aspect-video w-48 shrink-0 snap-start overflow-hidden rounded-lg bg-surface-2"
            data-clip={clip.id}
          >
            <MediaVideo src={clip.src} poster={clip.poster} threshold={0.25} />
          </div>
        ))}
      </CardRow>
      <div className="grid max-w-md grid-cols-2 gap-4 text-accent">
        <Sparkline values={[3, 8, 5, 13, 9, 21]} label="Plays this week" />
        <MiniBars values={[3, 8, 0, 13, 9, 21]} label="Plays per day" highlight="max" />
      </div>
      <p data-testid="formats">
        {format.compact(12345)} · {format.money('19.5')} · {format.money(undefined)} · {format.duration(5400)} ·{' '}
        {format.relative(Date.now() - 3 * 3600_000)}
      </p>
      <ActorStack actors={['ada', 'bo', 'cy', 'di', 'ed'].map((username) => ({ username }))} />
    </section>
  );
}
