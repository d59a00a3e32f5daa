// A game's small picture, or its first letter on a tile whose hue comes from its id.
import { cn } from '../components/kit';
import { monogramHue, monogramLetter } from './shellPaths';

export function GameThumb({ game, className }: { game: { id: string; name: string; image: string | null }; className?: string }) {
  if (game.image) return <img src={game.image} alt="" className={cn('h-6 w-6 shrink-0 rounded-md object-cover', className)} />;
  return (
    <span
      aria-hidden="true"
      className={cn('flex h-6 w-6 shrink-0 items-center justify-center rounded-md text-xs font-semibold text-white', className)}
      style={{ background: `hsl(${monogramHue(game.id)} 45% 40%)` }}
    >
      {monogramLetter(game.name)}
    </span>
  );
}
