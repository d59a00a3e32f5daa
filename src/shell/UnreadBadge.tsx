import { cn } from '../components/kit';
import { badgeText } from './shellPaths';

export function UnreadBadge({ total, className }: { total: number; className?: string }) {
  if (total <= 0) return null;
  return (
    <span
      aria-hidden="true"
      data-unread-badge=""
      className={cn('min-w-[18px] rounded-full bg-red-600 px-1 text-center text-[11px] font-semibold leading-[18px] text-white', className)}
    >
      {badgeText(total)}
    </span>
  );
}
